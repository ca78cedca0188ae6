// Texts between the program's core (UTF-8 in std::string) and Qt's widgets (QString).
#ifndef PROGRAM_UI_QTTEXT_H
#define PROGRAM_UI_QTTEXT_H

#include <QString>

#include <string>
#include <string_view>

namespace prog {

// A UTF-8 text as a QString.
inline QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// A QString as UTF-8.
inline std::string S(const QString& text) {
    return text.toStdString();
}

}  // namespace prog

#endif
