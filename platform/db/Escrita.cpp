/*
 * Tells from a driver's codes and text whether a batch that was sent may have reached the server
 * with its answer lost, and builds the texts the operator is shown for each possible outcome of
 * such a write.
 */
#include "Escrita.h"

#include "platform/ui/Ui.h"

#include <QStringList>

namespace Db {

bool FalhaDeDesfechoIncerto(const QString& codigo, const QString& texto)
{
    // SQLSTATEs of a link that dropped or a wait that ran out, and the native
    // codes FreeTDS gives for the same (read/write failed, timed out, dead link,
    // the server's end closed).
    static const QStringList codigos{QStringLiteral("08S01"), QStringLiteral("08007"), QStringLiteral("HYT00"),
                                     QStringLiteral("HYT01"), QStringLiteral("20003"), QStringLiteral("20004"),
                                     QStringLiteral("20006"), QStringLiteral("20017"),
                                     QStringLiteral("20047")};
    // codigo may hold several codes separated by ';'. Each is trimmed and compared without case,
    // so "42000; 08S01" matches on its second code. One match is enough.
    for (const QString& c : codigo.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (codigos.contains(c.trimmed(), Qt::CaseInsensitive)) return true;
    static const char* const textos[] = {"communication link failure", "timeout expired", "timed out",
                                         "read from the server failed", "write to the server failed",
                                         "dbprocess is dead", "connection reset", "unexpected eof", "tempo limite"};
    // When no code matched, the driver's message is searched for these phrases without case, so a
    // "Timeout expired" with an unknown code still counts. Empty inputs give false.
    for (const char* t : textos)
        if (texto.contains(QLatin1String(t), Qt::CaseInsensitive)) return true;
    return false;
}

// The check found the write on the server even though the answer was lost.
QString MensagemGravadaAposQueda(const QString& oQue)
{
    return QStringLiteral("A resposta do servidor se perdeu, mas a conferência no servidor mostra que %1 foi gravado(a).")
        .arg(oQue);
}

// The check found nothing written, so the operator may try again.
QString MensagemNadaGravado(const QString& oQue)
{
    return QStringLiteral("A conexão com o servidor caiu e a conferência mostra que %1 não foi gravado(a). "
                          "Nada foi gravado; pode tentar de novo.")
        .arg(oQue);
}

// The outcome is still unknown and the write stays held back until it is checked.
QString MensagemDesfechoDesconhecido(const QString& oQue)
{
    return QStringLiteral("A conexão com o servidor caiu e não foi possível saber se %1 foi gravado(a). "
                          "Nada será repetido antes de conferir o que o servidor tem.")
        .arg(oQue);
}

QString MensagemDesfechoSemConferencia(const QString& oQue)
{
    return QStringLiteral("A conexão com o servidor caiu e não foi possível saber se %1 foi gravado(a), "
                          "e o programa não tem como conferir. Confira no servidor antes de repetir.")
        .arg(oQue);
}

} // namespace Db
