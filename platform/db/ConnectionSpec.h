#pragma once
// What a connection connects to. The ADO-style text of the session
// (StringConexao) is kept for display and compatibility; the ODBC string is
// built from the fields with every value brace-quoted, so no value can add keywords.
#include <QString>
#include <QStringList>

struct ConnectionSpec {
    QString provider = QStringLiteral("SQLOLEDB.1");
    QString server;     // "host", "host,port" or "host\instance"
    QString database;
    QString user;
    QString password;
    bool encrypt = false;
    bool trustServerCertificate = false;
    QString odbcDriver;            // empty: the channel's default driver
    // FreeTDS reads the CA file and the host-name check only from freetds.conf:
    // with both set, the connection goes by that file's entry `servidorNome`,
    // which FreeTdsConfTexto writes (host, port, CA file, check).
    QString certificadoCA;
    QString servidorNome;
    bool sqlServer = true;         // T-SQL dialect: date format and NOCOUNT at use
    QString adoText;               // the session's text, as the program has always built it
    // Non-empty when the target could not be set up (its settings file is
    // missing): every use fails with this text before any driver is asked.
    QString erroConfiguracao;

    bool isEmpty() const { return server.isEmpty() && database.isEmpty() && adoText.isEmpty(); }
    QString odbcString(const QString& driverPadrao) const;
    bool usaFreeTds(const QString& driverPadrao) const;
    // Encrypted, and the server's certificate is checked by the driver, not trusted.
    bool certificadoVerificado(const QString& driverPadrao) const;
    bool operator==(const ConnectionSpec&) const = default;
};

// Brace-quotes an ODBC value: "{" + value with "}" doubled + "}".
QString OdbcValorQuotar(const QString& valor);
