#pragma once
// A grid printed as the operator sees it: its visible columns in their order
// on screen, as wide as on screen in proportion, the rows its filter keeps,
// the cells as shown and the footer's counts and sums under their columns.
namespace report { class Report; }
class Grade;

// Lays the grid's page header, detail and (when the grid shows a footer)
// summary into `r`, on the width of r's page, and gives it the rows.
void GradeRelatorioMontar(report::Report& r, const Grade& g);
