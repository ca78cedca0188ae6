#include "text/DialogTexts.h"

#include <cstdint>

#include "text/StringsClassUnit.h"

namespace prog {

namespace {

std::string Text(int32_t number) {
    return std::string(MessageText(StringsObject ? StringsObject->Language : kLangRussian, number));
}

}  // namespace

std::string BoxTitle(TMsgIcon icon) {
    switch (icon) {
    case TMsgIcon::Error: return Text(240);
    case TMsgIcon::Warning: return Text(241);
    case TMsgIcon::Information: return Text(242);
    case TMsgIcon::Question: return Text(243);
    }
    return {};
}

std::string BoxButtonText(TMsgAnswer button) {
    switch (button) {
    case TMsgAnswer::Ok: return Text(244);
    case TMsgAnswer::Cancel: return Text(245);
    case TMsgAnswer::Yes: return Text(246);
    case TMsgAnswer::No: return Text(247);
    }
    return {};
}

}  // namespace prog
