#pragma once
// A condition a write carries to the server in its own batch.
//
// Checked apart, before the write, a condition races with every other
// workstation. Held while a write runs, a LoteCondicao puts its text in front
// of every batch this thread sends and its end after it, so the server checks
// the condition and runs the write in one transaction, under the lock the
// condition took; a condition that fails refuses the batch with its own error
// and nothing of the write is done.
//
// A batch whose answer must come back even when its own error handling ended
// the condition's transaction (a procedure that rolls back and says why)
// marks where that answer starts with LoteResposta: the part after the mark
// goes after the condition's end instead of inside it.
//
//   Db::LoteCondicao c(QStringLiteral("SET XACT_ABORT ON;\nBEGIN TRANSACTION;\nIF ... THROW 51915,'...',1;"),
//                      QStringLiteral("IF @@TRANCOUNT>0 COMMIT TRANSACTION;"));
//   sp.executar();
#include <QString>

namespace Db {

class LoteCondicao {
public:
    LoteCondicao(QString antes, QString depois);
    ~LoteCondicao();
    LoteCondicao(const LoteCondicao&) = delete;
    LoteCondicao& operator=(const LoteCondicao&) = delete;

private:
    QString antes_, depois_;
    const LoteCondicao* anterior_;
    friend QString LoteCondicionarPartes(const QString& texto, QString* resposta, bool* temResposta);
};

inline const QString LoteResposta = QStringLiteral("\n-- resposta\n");

// The batch as it goes out: inside the condition held on this thread, if any.
QString LoteCondicionar(const QString& texto);
// The same in two parts: what goes inside (the condition's text and end
// around it, if any) and the answer after the LoteResposta mark, which must
// come back even when the batch's own error handling ended the transaction
// (`temResposta` false: no mark). LoteCondicionar joins them with a line break.
QString LoteCondicionarPartes(const QString& texto, QString* resposta, bool* temResposta);

} // namespace Db
