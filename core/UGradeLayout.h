#pragma once
// Column layouts of the grids saved per user in PARAMETRO_GRIDS: one row per
// user, grid (CODGRID) and column (COLUMA) with its place, width and caption.
#include "platform/widgets/Grade.h"

#include <QString>
#include <vector>

class SqlConnection;

// The user's saved rows of one grid, in the order of their places. Read on
// the given connection (the form's own); throws DbError.
std::vector<ColunaLayout> GradeLayoutLer(SqlConnection* conexao, int codGrid, int usuario);
// Reads and applies the saved layout (hidden columns stay hidden, -1 widths keep).
void GradeLayoutCarregar(Grade& grade, SqlConnection* conexao, int codGrid, int usuario);

// The batch that writes one row per column: updated when it exists, inserted
// with the screen and grid names otherwise. VISIVEL is left to the database.
QString GradeLayoutGravarSql(int codGrid, int usuario, const QString& tela, const QString& grid,
                             const std::vector<ColunaLayout>& colunas);
// Writes the grid's current layout on the shared pair.
void GradeLayoutGravar(const Grade& grade, int codGrid, int usuario, const QString& tela, const QString& grid);
