// The in-memory caches of document definitions, filled from the definition tables after a
// log-in and released when the system closes: the definitions per node and kind with their
// 422-byte settings block, the defined kinds, the warehouses and series assigned to
// definitions, the company's series and warehouses, the contractor kinds and the default
// SAD amounts. Readers take copies or single entries under the caches' own lock, so any
// thread may read while none is loading.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/exports/types.hpp"
#include "shared/tgid.hpp"

namespace yeb::docdefs {

// ---- the settings block (GrupaDefinicjiDokumentow)

inline constexpr std::size_t kSettingsSize = 422;
using SettingsBlock = std::array<std::uint8_t, kSettingsSize>;

struct SettingField {
    enum class Type : std::uint8_t { cstring, string, i16, i32, u8, dec52 };
    std::string_view name;  // upper case, without a label prefix
    Type type;
    unsigned size;
    unsigned offset = 0;
    bool is_gid() const;  // a STRING(12) whose name ends in GID: a TGID
};

// Every setting in block order, packed without gaps.
std::span<const SettingField> settings_fields();
// ILEPOLWDEFINICJIDOKUMENTU
std::size_t settings_count();
const SettingField* find_setting(std::string_view upper_name);
// The label a cache entry gives a setting: "G_ADM_QDEFINICJEDOKUMENTOW:" + name.
std::string setting_label(const SettingField& f);

// A TGID as readable text for messages and settings: "kind:company:number:line".
std::string gid_text(const shared::TGID& g);

// A setting's value as text: a number in decimal, a DECIMAL(5,2) as "-12.34", a text
// without its padding, a TGID as "kind:company:number:line". set_setting takes the same
// form and answers false for a value the field cannot hold.
std::string setting_text(const SettingsBlock& b, const SettingField& f);
bool set_setting(SettingsBlock& b, const SettingField& f, std::string_view text);

// ---- cache entries

struct DefinitionEntry {
    SHORT GIDTyp = 0;
    LONG FrsID = 0;
    BYTE Dziedziczy = 0;   // 0 = the node's own definition
    BYTE PrawoEdycji = 0;  // the right to edit and issue
    SettingsBlock Ustawienia{};
};

// An assignment of a warehouse or series to the definitions of a kind at a node.
struct Assignment {
    LONG node = 0;
    LONG kind = 0;
};
struct AssignedObject {
    LONG number = 0;  // the warehouse's or series' GIDNumer
    std::vector<Assignment> assignments;
    bool assigned(LONG node, LONG kind) const;
};

struct SeriesEntry {  // g_spr_qSerie
    std::string CNAZWA, CZWROT, CREJESTRZAKUPU, CREJESTRSPRZEDAZY, COPIS;
    BYTE LODDZIAL = 0;
    BYTE LKOREKTA = 0;
    shared::TGID GGID;
};

struct WarehouseEntry {  // QueueMagazyny
    std::string Kod, Nazwa;
    shared::TGID GID;
    BYTE Wewnetrzny = 0, Oddzial = 0, Zablokowany = 0;
};

struct ContractorKindAssignment {
    LONG id = 0;
    std::vector<LONG> kinds;
};
struct ContractorKind {
    LONG id = 0;
    std::string name;
};

struct SadAmountAssignment {
    LONG amount = 0;
    struct Node {
        LONG node = 0;
        std::vector<LONG> kinds;
    };
    std::vector<Node> nodes;
};
struct SadAmountDefinition {
    LONG id = 0;
    std::string code, name;
    SHORT currency = 0;
};

// ---- reading

std::optional<DefinitionEntry> find_definition(LONG kind, LONG node);
std::vector<AssignedObject> copy_definition_warehouses();
std::vector<AssignedObject> copy_definition_series();
std::vector<SeriesEntry> copy_series();
std::optional<SeriesEntry> find_series(const shared::TGID& gid);
std::vector<WarehouseEntry> copy_warehouses();
std::optional<WarehouseEntry> find_warehouse(const shared::TGID& gid);
std::vector<ContractorKindAssignment> copy_contractor_kind_assignments();
std::vector<ContractorKind> copy_contractor_kinds();
std::vector<SadAmountAssignment> copy_sad_assignments();
std::optional<SadAmountDefinition> find_sad_amount(LONG id);

// Whether the group was read whole by its last load (or set): a group that could not be
// read, or was released, answers false, and a check over it must refuse.
bool definitions_readable();
bool definition_series_readable();
bool definition_warehouses_readable();

// The warehouse (its GIDNumer) is assigned to the definitions of `kind` at `node`.
bool warehouse_assigned(LONG warehouse, LONG node, LONG kind);

// ---- filling and releasing

// Each group from its tables on the calling thread's connection; false when a table cannot
// be read, the group then left as it was.
bool load_definitions();  // with the defined kinds and the company's series and warehouses
bool load_definition_warehouses();
bool load_definition_series();
bool load_contractor_kinds();  // with the SAD amounts
// Every group at once.
bool load_definition_caches();

void release_contractor_kinds();
void release_sad_amounts();
void release_definition_series();
void release_definition_warehouses();
void release_definitions();  // with the defined kinds and the company's series and warehouses

// Tests fill the caches directly.
void set_definitions(std::vector<DefinitionEntry> entries);
void set_series(std::vector<SeriesEntry> entries);
void set_warehouses(std::vector<WarehouseEntry> entries);
void set_definition_warehouses(std::vector<AssignedObject> entries);
void set_definition_series(std::vector<AssignedObject> entries);

}  // namespace yeb::docdefs
