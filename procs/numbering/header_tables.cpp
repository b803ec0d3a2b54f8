// The dictionary's seven numbered header tables as the numbering reaches them: the calling
// thread's record buffer of each, its number block and the date it is numbered under.
// A module with a buffer of its own for one of them registers that one instead.
#include "platform/db/session.hpp"
#include "platform/dictionary/documents_tables.hpp"
#include "platform/dictionary/trade_tables.hpp"
#include "platform/text/polish.hpp"
#include "platform/time/time.hpp"
#include "procs/numbering/free_numbers.hpp"

namespace yeb::numbering {

namespace {

using namespace dict;

// The date of a time stamp (seconds since 1990-01-01).
LONG date_of_stamp(LONG stamp) {
    // The integer division drops the time of day, so stamps 0 to 86399 all give 1990-01-01 and
    // 86400 gives 1990-01-02.
    return time::day_number(1990, 1, 1) + stamp / 86400;
}
// Lease and Imt give this as their header date, so a change of day within one year does not change
// the date they are numbered under: 2024-03-15 and 2024-11-02 both become 2024-01-01.
LONG first_of_january(LONG date) {
    return time::day_number(time::civil_date(date).year, 1, 1);
}

// Common part of the seven headers. Identity and Numer are pointers to the record's identity and
// number fields, so one body serves every table. The row itself lives in the calling thread's
// record buffer; only the saved copy and the remembered position belong to this object, with one
// slot each, so a second save or remember replaces the first.
template <class R, auto Identity, auto Numer>
class DictionaryHeader : public HeaderTable {
  public:
    db::TableBase& table() override { return t(); }
    std::int32_t& use_counter() override { return db::use_counter<R>(); }
    void set_number(LONG n) override { t().rec.*Numer = n; }
    void save_copy() override { copy_ = t().rec; }
    // The identity is read before the copy overwrites the buffer, otherwise it would be lost. With
    // keep_identity, a buffer now holding identity 8 and a copy saved under 7 end as the copied
    // fields with identity 8; without it the identity goes back to 7 as well.
    void restore_copy(bool keep_identity) override {
        const auto id = t().rec.*Identity;
        t().rec = copy_;
        if (keep_identity) t().rec.*Identity = id;
    }
    void remember_position() override { pos_ = t().position(); }
    // Needs both remember_position and save_copy beforehand. Reading the row again puts the table
    // back on it, then the saved copy replaces what was read, so the buffer ends with the caller's
    // values and not the stored ones. With no position or a failed read it returns false and the
    // copy is not applied.
    bool refetch() override {
        if (pos_.empty() || !t().reget(pos_)) return false;
        t().rec = copy_;
        return true;
    }
    bool write(bool add) override { return add ? t().add_identity() : t().put(); }
    bool adds_plainly() const override { return true; }
    LONG row_id() override { return t().rec.*Identity; }

  protected:
    // Looked up on each call and not kept in a member, so the buffer used is the one of the thread
    // making the call.
    static db::Table<R>& t() { return db::thread_table<R>(); }
    const R& r() const { return t().rec; }

  private:
    // Value-initialized: a restore without an earlier save would put a blank record in the buffer.
    R copy_{};
    db::Position pos_;
};

class Trade final
    : public DictionaryHeader<TraNagRec, &TraNagRec::TrN_GIDNumer, &TraNagRec::TrN_TrNNumer> {
  public:
    HeaderFields fields() override {
        const auto& h = r();
        // The default date, kept for every kind outside the switch and for listed kinds whose
        // three date parts are incomplete.
        LONG data = h.TrN_Data;
        switch (h.TrN_GIDTyp) {
            // These kinds are numbered under the date of the three fields after the number block.
            case 1312:
            case 1320:
            case 1489:
            case 1490:
            case 1497:
            case 1498:
            case 1520:
            case 1521:
            case 1528:
            case 1529:
            case 2002:
            case 2010:
                // All three parts must be positive before they are joined into a day number; with
                // day 0, for example, TrN_Data stays in force.
                if (h.TrN_Rok > 0 && h.TrN_Miesiac > 0 && h.TrN_Dzien > 0)
                    data = time::day_number(h.TrN_Rok, h.TrN_Miesiac, h.TrN_Dzien);
                break;
            default:
                break;
        }
        // The values are positional. The two zeros stand where Warehouse passes MaN_TrMFirma and
        // MaN_TrMNumer, since these headers are not numbered per warehouse.
        return {h.TrN_TrNTyp,   h.TrN_TrNRok, h.TrN_TrNMiesiac, h.TrN_TrNSeria, 0, 0,
                h.TrN_GIDFirma, data,         h.TrN_TrNNumer};
    }
    std::string gid_text() override { return std::to_string(r().TrN_GIDNumer); }
    std::string date_sql() const override { return "TrN_Data"; }
};

class Warehouse final
    : public DictionaryHeader<MagNagRec, &MagNagRec::MaN_GIDNumer, &MagNagRec::MaN_TrNNumer> {
  public:
    HeaderFields fields() override {
        const auto& h = r();
        return {h.MaN_TrNTyp,   h.MaN_TrNRok,   h.MaN_TrNMiesiac, h.MaN_TrNSeria, h.MaN_TrMFirma,
                h.MaN_TrMNumer, h.MaN_GIDFirma, h.MaN_Data,       h.MaN_TrNNumer};
    }
    std::string date_sql() const override { return "MaN_Data"; }
};

class Import final
    : public DictionaryHeader<ImpNagRec, &ImpNagRec::ImN_GIDNumer, &ImpNagRec::ImN_ImNNumer> {
  public:
    HeaderFields fields() override {
        const auto& h = r();
        return {h.ImN_ImNTyp,   h.ImN_ImNRok, h.ImN_ImNMiesiac, h.ImN_ImNSeria, 0, 0,
                h.ImN_GIDFirma, h.ImN_Data,   h.ImN_ImNNumer};
    }
    std::string date_sql() const override { return "ImN_Data"; }
};

class Customs final
    : public DictionaryHeader<SadNagRec, &SadNagRec::SaN_GIDNumer, &SadNagRec::SaN_SaNNumer> {
  public:
    HeaderFields fields() override {
        const auto& h = r();
        return {h.SaN_SaNTyp,   h.SaN_SaNRok, h.SaN_SaNMiesiac, h.SaN_SaNSeria, 0, 0,
                h.SaN_GIDFirma, h.SaN_Data,   h.SaN_SaNNumer};
    }
    std::string date_sql() const override { return "SaN_Data"; }
};

class FixedAsset final
    : public DictionaryHeader<SrtHistNagRec, &SrtHistNagRec::SHN_GIDNumer, &SrtHistNagRec::SHN_Nr> {
  public:
    HeaderFields fields() override {
        const auto& h = r();
        // The kind comes from the row's own identifier, and the month is a constant 0 because this
        // number has none.
        return {h.SHN_GIDTyp,   h.SHN_RokO, 0,       h.SHN_Seria, 0, 0,
                h.SHN_GIDFirma, h.SHN_Data, h.SHN_Nr};
    }
    std::string date_sql() const override { return "SHN_Data"; }
};

class Lease final
    : public DictionaryHeader<UmlNagRec, &UmlNagRec::ULN_Id, &UmlNagRec::ULN_ULNNumer> {
  public:
    HeaderFields fields() override {
        const auto& h = r();
        // Kind 2600 is fixed here, not read from the row; the month and company are 0 too, so
        // headers differ only by year and series.
        return {
            2600,          h.ULN_ULNRok, 0, h.ULN_ULNSeria, 0, 0, 0, first_of_january(h.ULN_Data),
            h.ULN_ULNNumer};
    }
    std::string date_sql() const override { return "ULN_Data"; }
};

class Imt final : public DictionaryHeader<ImtNagRec, &ImtNagRec::ITN_Id, &ImtNagRec::ITN_Numer> {
  public:
    HeaderFields fields() override {
        const auto& h = r();
        // The issue time is a stamp in seconds, so it is turned into a day first and then moved to
        // January 1 of that day's year.
        return {2650,       h.ITN_Rok, 0, h.ITN_Seria,
                0,          0,         0, first_of_january(date_of_stamp(h.ITN_CzasWystawienia)),
                h.ITN_Numer};
    }
    std::string date_sql() const override { return "0"; }
};

// One object per thread and header class, made on first use and kept until the thread ends. A
// saved copy and position therefore outlast the call that made them, and two users of the same
// table on one thread share them.
template <class H>
HeaderTable& thread_header() {
    thread_local H h;
    return h;
}

}  // namespace

// The name is matched in any case, and null means it is not one of the seven. The caller must not
// delete the result or hand it to another thread.
HeaderTable* dictionary_header(std::string_view name) {
    const std::string n = text::upper(name);
    if (n == "TRANAG") return &thread_header<Trade>();
    if (n == "MAGNAG") return &thread_header<Warehouse>();
    if (n == "IMPNAG") return &thread_header<Import>();
    if (n == "SADNAG") return &thread_header<Customs>();
    if (n == "SRTHISTNAG") return &thread_header<FixedAsset>();
    if (n == "UMLNAG") return &thread_header<Lease>();
    if (n == "IMTNAG") return &thread_header<Imt>();
    return nullptr;
}

}  // namespace yeb::numbering
