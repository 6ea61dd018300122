// SPDX-License-Identifier: MIT
#include "EntryFilter.h"

#include "Windows1251.h"

#include <QList>

using namespace Qt::Literals::StringLiterals;

KeyAction classifyTypedKey(char32_t ch)
{
    // Space and Enter are decided before the code page is looked up, so both are handled even
    // though they are ASCII.
    if (ch == U' ')
        return KeyAction::Discard;
    if (ch == U'\r')
        return KeyAction::SearchThenPass;
    const std::optional<unsigned char> code = windows1251Code(ch);
    // Example: 'A' is code 65 and passes; 'Ё' is 168, which is at least 152, so it is refused; a
    // character with no code is refused too.
    if (!code || *code >= firstRefusedCode)
        return KeyAction::Refuse;
    return KeyAction::Pass;
}

KeyAction classifyTypedText(QStringView text)
{
    // The enumerators' order is not the strictness order, so rank them explicitly.
    const auto strictness = [](KeyAction action) {
        switch (action) {
        case KeyAction::Refuse:
            return 3;
        case KeyAction::Discard:
            return 2;
        case KeyAction::SearchThenPass:
            return 1;
        case KeyAction::Pass:
            return 0;
        }
        return 0;
    };
    // The result starts at Pass, the least strict, so empty text passes; "a б" gives Refuse,
    // because Refuse outranks Discard.
    KeyAction result = KeyAction::Pass;
    for (const char32_t ch : text.toUcs4()) {
        const KeyAction action = classifyTypedKey(ch);
        if (strictness(action) > strictness(result))
            result = action;
    }
    return result;
}

QString refusedKeyWarning()
{
    return u"Будьте внимательнее.Автоматически включён английский шрифт"_s;
}
