// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

// country_file_server.py on 127.0.0.1, serving a folder: started by start(), ended by the
// destructor (the server also ends by itself after five minutes, should the test die first).
// COUNTRY_FILE_SERVER names the script.
class CountryFileServer
{
public:
    ~CountryFileServer()
    {
        m_process.closeWriteChannel(); // the server ends when its input does
        if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(10000))
            m_process.kill();
    }

    // Serves folder, logging each request into requestLog when given; empty when it runs, else why not.
    QString start(const QString &folder, const QString &requestLog = {})
    {
        QStringList arguments{QStringLiteral(COUNTRY_FILE_SERVER), folder};
        if (!requestLog.isEmpty())
            arguments << requestLog;
        m_process.setProgram(QStringLiteral("python3"));
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return m_process.errorString();
        QString ports;
        while (ports.count(u'\n') < 2 && m_process.waitForReadyRead(30000))
            ports += QString::fromUtf8(m_process.readAll());
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("http (\\d+)\nhttps (\\d+)\n")).match(ports);
        if (!match.hasMatch())
            return QStringLiteral("the server told no ports: ") + ports;
        m_httpPort = match.captured(1).toInt();
        m_httpsPort = match.captured(2).toInt();
        return {};
    }

    int httpPort() const { return m_httpPort; }
    int httpsPort() const { return m_httpsPort; }

private:
    QProcess m_process;
    int m_httpPort = 0;
    int m_httpsPort = 0;
};
