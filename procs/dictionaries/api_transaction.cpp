/*
 * Decodes a caller's byte group, carries out one transaction action on it and writes the group
 * back. The session row is checked before the action, and a closed session ends the call early
 * with the group untouched. The transaction itself lives in the shared transaction manager between
 * calls, so a start and its commit or rollback are separate calls that meet only there.
 */
#include "procs/dictionaries/api_transaction.hpp"

#include <cstring>

#include "platform/db/session.hpp"
#include "platform/db/table.hpp"
#include "platform/dictionary/system_tables.hpp"
#include "platform/frame/frame.hpp"
#include "procs/exports.hpp"

namespace yeb::dictionaries {

namespace {

constexpr const char* kName = "APITransakcja";
constexpr std::size_t kTokenOffset = 8, kTokenSize = 256;

// Reads four bytes, lowest first, independent of the machine's byte order. Bytes past the end
// count as zero, so a short group is accepted: the bytes 02 01 give 258.
LONG read_long(const std::string& s, std::size_t at) {
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < 4 && at + i < s.size(); ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return static_cast<LONG>(v);
}

void write_long(std::string& s, std::size_t at, LONG value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (std::size_t i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// 0 open, 1 closed or missing, -1 the table could not be opened.
int session_state(LONG id) {
    auto* t = db::open_table<dict::SesjeRec>();
    if (t == nullptr) return -1;
    t->clear();
    t->rec.SES_SesjaID = id;
    // A zero in SES_Aktywna marks the open row.
    return t->get(0) && t->rec.SES_Aktywna == 0 ? 0 : 1;
}

}  // namespace

ApiTransakcjaGrupa ApiTransakcjaGrupa::from_bytes(const std::string& s) {
    ApiTransakcjaGrupa g;
    g.Akcja = read_long(s, 0);
    g.Aktywna = read_long(s, 4);
    if (s.size() > kTokenOffset) {
        const std::string_view t(s.data() + kTokenOffset, std::min(kTokenSize, s.size() - kTokenOffset));
        // The token ends at its first zero byte, or fills the field when there is none.
        g.Token = std::string(t.substr(0, t.find('\0')));
    }
    return g;
}

std::string ApiTransakcjaGrupa::to_bytes(std::size_t size) const {
    // Never below 264 bytes, so the fixed-offset writes that follow fit. In a larger group the
    // bytes after the 264th come back as zeros.
    std::string s(std::max(size, kSize), '\0');
    write_long(s, 0, Akcja);
    write_long(s, 4, Aktywna);
    // At most 255 characters are copied, which keeps a closing zero in the 256-byte field.
    std::memcpy(s.data() + kTokenOffset, Token.data(), std::min(Token.size(), kTokenSize - 1));
    return s;
}

LONG APITRANSAKCJA(LONG session, std::string& group) {
    frame::ProcedureFrame f(kName);
    if (!f) return 0;
    ApiTransakcjaGrupa g = ApiTransakcjaGrupa::from_bytes(group);
    auto& tm = db::transactions();
    const int state = session_state(session);
    // When the table cannot be opened the state of the session is unknown, so an open transaction
    // is left alone.
    if (state < 0) return 0;
    if (state > 0) {
        // The program's transaction does not outlive the session it was started in.
        if (tm.active() && tm.name() == kName) tm.rollback();
        return kApiSesjaZamknieta;
    }
    LONG result = 0;
    switch (g.Akcja) {
        case 0:
            result = tm.start(kName) ? 1 : 0;
            if (result == 1) {
                // Our engines have no bound sessions: the program's own work goes through
                // this connection, and the token stays empty.
                g.Token.clear();
                // The transaction is open despite the negative answer; the caller still has to
                // commit it or roll it back.
                result = kApiBrakTokenu;
            }
            break;
        case 1:
            result = tm.active() ? (tm.commit() ? 1 : 0) : kApiBrakTransakcji;
            break;
        case 2:
            if (!tm.active()) {
                result = kApiBrakTransakcji;
                break;
            }
            tm.rollback();
            result = 1;
            break;
        case 3:
            g.Aktywna = tm.active() ? 1 : 0;
            result = 1;
            break;
        default:
            break;
    }
    // Reached for unknown actions too, which answer 0. The string may grow here if the caller
    // passed fewer than 264 bytes.
    group = g.to_bytes(group.size());
    return result;
}

}  // namespace yeb::dictionaries

YEB_PROC_EXPORT("APITRANSAKCJA@FLRSB", yeb::dictionaries::APITRANSAKCJA)
