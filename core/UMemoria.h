#pragma once
// Returns the heap pages the program no longer uses to the system, so a
// counter left open all day does not keep the peak of its busiest hour.

// Never fails. Unlike the Windows original it does not run pending events
// afterwards: the caller is the main form's first show, which pumping would
// re-enter.
void MemoriaLiberar();
