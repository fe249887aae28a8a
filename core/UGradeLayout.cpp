/*
 * Keeps each user's grid column layout in PARAMETRO_GRIDS. GradeLayoutLer reads one grid's rows in
 * POSICAO order into ColunaLayout values, and GradeLayoutCarregar hands them to the grid's
 * aplicarLayout. In the other direction GradeLayoutGravar takes the grid's current layout and
 * runs, through DM1, the batch GradeLayoutGravarSql builds: one conditional update-or-insert per
 * column.
 */
#include "UGradeLayout.h"

#include "UDM1.h"
#include "UFunctions.h"
#include "platform/db/SqlQuery.h"

std::vector<ColunaLayout> GradeLayoutLer(SqlConnection* conexao, int codGrid, int usuario)
{
    SqlQuery q(conexao);
    // A missing width comes back as -1, the value the layout treats as a width to keep.
    q.add(QStringLiteral("SELECT COLUMA,POSICAO,ISNULL(TAMANHO,-1) TAMANHO,TITULO,"));
    q.add(QStringLiteral("isnull(VISIVEL,'S') VISIVEL"));
    q.add(QStringLiteral("FROM PARAMETRO_GRIDS "));
    q.add(QStringLiteral("WHERE CODGRID=:COD AND USUCOD=:USU"));
    q.add(QStringLiteral("Order by POSICAO"));
    q.setParam(QStringLiteral("COD"), codGrid);
    q.setParam(QStringLiteral("USU"), usuario);
    q.open();
    std::vector<ColunaLayout> l;
    for (q.first(); !q.eof(); q.next()) {
        ColunaLayout c;
        c.coluna = int(q.field(QStringLiteral("COLUMA")).asInt());
        c.posicao = int(q.field(QStringLiteral("POSICAO")).asInt());
        c.tamanho = q.field(QStringLiteral("TAMANHO")).isNull() ? -1 : int(q.field(QStringLiteral("TAMANHO")).asInt());
        // Only a stored N, after trimming and in either case, hides a column; a null arrives as S
        // from the query, and any other value shows the column.
        c.visivel = q.field(QStringLiteral("VISIVEL")).asTrimmed().toUpper() != QLatin1String("N");
        c.titulo = q.field(QStringLiteral("TITULO")).asString();
        l.push_back(c);
    }
    q.close();
    return l;
}

void GradeLayoutCarregar(Grade& grade, SqlConnection* conexao, int codGrid, int usuario)
{
    grade.aplicarLayout(GradeLayoutLer(conexao, codGrid, usuario));
}

QString GradeLayoutGravarSql(int codGrid, int usuario, const QString& tela, const QString& grid,
                             const std::vector<ColunaLayout>& colunas)
{
    const QString cod = QString::number(codGrid), usu = QString::number(usuario);
    QString s;
    for (const ColunaLayout& c : colunas) {
        const QString n = QString::number(c.coluna), pos = QString::number(c.posicao), tam = QString::number(c.tamanho);
        // Numbers go into the text as they are and texts go through SqlTexto. For grid 5, user 2
        // and column 3 the test reads IF EXISTS(... CODGRID=5 AND USUCOD=2 AND COLUMA=3).
        s += QStringLiteral("IF EXISTS(SELECT CODGRID FROM PARAMETRO_GRIDS WHERE CODGRID=") + cod +
             QStringLiteral(" AND USUCOD=") + usu + QStringLiteral(" AND COLUMA=") + n + QStringLiteral(")\n");
        // An existing row gets its new place, width and caption; its TELA and GRID keep the values
        // of the insert that created it.
        s += QStringLiteral(" update PARAMETRO_GRIDS set POSICAO=") + pos + QStringLiteral(",TAMANHO=") + tam +
             QStringLiteral(",TITULO=") + SqlTexto(c.titulo) + QStringLiteral(" where CODGRID=") + cod +
             QStringLiteral(" AND COLUMA=") + n + QStringLiteral(" AND USUCOD=") + usu + QLatin1Char('\n');
        s += QStringLiteral("else INSERT INTO PARAMETRO_GRIDS(CODGRID,COLUMA,USUCOD,POSICAO,TELA,GRID,TAMANHO,TITULO)VALUES(") +
             cod + QLatin1Char(',') + n + QLatin1Char(',') + usu + QLatin1Char(',') + pos + QLatin1Char(',') + SqlTexto(tela) +
             QLatin1Char(',') + SqlTexto(grid) + QLatin1Char(',') + tam + QLatin1Char(',') + SqlTexto(c.titulo) + QStringLiteral(")\n");
    }
    return s;
}

void GradeLayoutGravar(const Grade& grade, int codGrid, int usuario, const QString& tela, const QString& grid)
{
    const auto l = grade.layout();
    // A grid that reports no columns sends nothing.
    if (l.empty()) return;
    DM1->Executar(GradeLayoutGravarSql(codGrid, usuario, tela, grid, l));
}
