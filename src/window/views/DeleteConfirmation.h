// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

// Asks "Delete record?" with OK and Cancel over parent, as the grid's Ctrl+Delete and the
// navigator's delete button both do before a record goes: true when the user chose OK.
bool confirmRecordDeletion(QWidget *parent);
