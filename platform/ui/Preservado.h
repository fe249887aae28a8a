#pragma once
// A unit's process-wide group (a dialog's inputs, outputs and state) saved on
// entry to a nested opening and put back on exit, errors included. A form
// opened while another instance of it, or of a search whose answer an outer
// form reads, is open then leaves the outer one's values alone; the opener
// reads its answer inside the guard's scope.
#include <utility>

namespace ui {

template <class T>
class Preservado {
public:
    explicit Preservado(T& grupo) : grupo_(grupo), salvo_(grupo) {}
    ~Preservado() { grupo_ = std::move(salvo_); }
    Preservado(const Preservado&) = delete;
    Preservado& operator=(const Preservado&) = delete;

private:
    T& grupo_;
    T salvo_;
};

} // namespace ui
