// SPDX-License-Identifier: MIT
#include "DeleteConfirmation.h"

#include "MessageDialog.h"

using namespace Qt::Literals::StringLiterals;

bool confirmRecordDeletion(QWidget *parent)
{
    // Only OK confirms; Cancel or any other answer showMessage returns keeps the record.
    return showMessage(MessageType::Confirmation, u"Delete record?"_s, {MessageButton::Ok, MessageButton::Cancel},
                       parent)
           == MessageButton::Ok;
}
