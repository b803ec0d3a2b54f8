/*
 * Sends a numbered message, with up to four inserted texts, either into the caller's buffer or to
 * the message service. A COM failure takes the second way, with its number and description joined
 * into one insert.
 */
#include "fiscal/messages.hpp"

#include <string>

#include "platform/com/com.hpp"
#include "platform/msg/error_manager.hpp"
#include "platform/msg/message_service.hpp"
#include "platform/msg/own_texts.hpp"
#include "platform/text/fixed.hpp"

namespace yeb::fis {
namespace {

constexpr msg::OwnText kOwnTexts[] = {
    {5012, 3, "Drukarka fiskalna odrzuciła pozycję paragonu: błędna nazwa towaru %1."},
    {5013, 3, "Nie znaleziono tabeli stawek VAT dla drukarki fiskalnej %1."},
    {5014, 3, "Stawka VAT o indeksie %1 nie ma oznaczenia na drukarce fiskalnej."},
    {5015, 3, "Drukarka fiskalna odrzuciła ilość %2 pozycji %1."},
    {5501, 2, "Drukarka fiskalna pracuje w trybie fiskalnym, a data fiskalizacji systemu jeszcze nie nadeszła."},
    {5502, 2, "Data fiskalizacji systemu została osiągnięta, a drukarka fiskalna nie pracuje w trybie fiskalnym."},
    {31015, 3, "Forma płatności %1 nie ma nazwy na drukarce fiskalnej."},
};

}  // namespace

void deliver(LONG number, CString* buffer, std::string_view a1, std::string_view a2,
             std::string_view a3, std::string_view a4) {
    // Has to come first: both routes below find the text by its number.
    msg::ensure_own_text(kOwnTexts, number);
    if (buffer != nullptr) {
        auto& oge = msg::OGE();
        // The inserts are set before the text is fetched, since GETTRESC is given only the number.
        oge.SETOPISY(a1, a2, a3, a4);
        *buffer = CString(oge.GETTRESC(number));
        return;
    }
    msg::YEBERR(static_cast<ULONG>(number), a1, a2, a3, a4);
}

void report_com_failure() {
    std::string text = std::to_string(com::CCERRNUMBER()) + " " +
                       std::string(text::clip(com::CCERRDESCRIPTION()));
    deliver(30416, nullptr, text);
}

}  // namespace yeb::fis
