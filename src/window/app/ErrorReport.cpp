// SPDX-License-Identifier: MIT
#include "ErrorReport.h"
#include "ApplicationTitle.h"
#include "Error.h"

#include <QApplication>
#include <QMessageBox>

using namespace Qt::Literals::StringLiterals;

namespace {

// A function-local static, so the interceptor exists, empty, on first use regardless of
// initialization order.
ErrorReportInterceptor &interceptor()
{
    static ErrorReportInterceptor instance;
    return instance;
}

} // namespace

QString errorReportText(const QString &message)
{
    // Only a last character above '.' gets a full stop: "No file" becomes "No file.", "Done."
    // stays, and "Stop!" stays because '!' sorts below '.'.
    if (!message.isEmpty() && message.back() > u'.')
        return message + u'.';
    return message;
}

QString errorMessage(std::exception_ptr error)
{
    try {
        // The exception is rethrown to learn its type. Error gives its message, any std::exception
        // its what() read as UTF-8, and anything else a fixed text.
        std::rethrow_exception(error);
    } catch (const Error &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return u"Unknown error"_s;
    }
}

void showErrorReport(const QString &message)
{
    const ErrorReportRequest request{applicationTitle(), errorReportText(message)};
    // When an interceptor is set, it receives the caption and text, and no box is shown.
    if (interceptor()) {
        interceptor()(request);
        return;
    }
    QMessageBox box(QMessageBox::Critical, request.caption, request.text, QMessageBox::Ok,
                    QApplication::activeWindow());
    // Plain text, so any markup in a message is shown literally.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

void reportException(std::exception_ptr error)
{
    showErrorReport(errorMessage(error));
}

void setErrorReportInterceptor(ErrorReportInterceptor replacement)
{
    interceptor() = std::move(replacement);
}
