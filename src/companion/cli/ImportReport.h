// SPDX-License-Identifier: MIT
#pragma once

#include "CountryFileImport.h"
#include "TerminalProgress.h"
#include "TextOutput.h"

#include <optional>

// What an import says, written to out, and its progress drawn on the terminal while it writes:
// the bar goes before a line is written, so that no line lands beside it.
class ImportReport
{
public:
    explicit ImportReport(TextOutput &out) : m_out(out) {}

    CountryFileImport::Say say()
    {
        return [this](const QString &text) {
            m_bar.reset();
            m_out << text;
        };
    }
    CountryFileImport::Progress progress()
    {
        return [this](qsizetype done, qsizetype total) {
            if (!m_bar)
                m_bar.emplace();
            m_bar->update(done, total);
        };
    }

private:
    TextOutput &m_out;
    std::optional<TerminalProgress> m_bar;
};
