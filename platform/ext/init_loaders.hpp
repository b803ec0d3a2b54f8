// Stand-ins for the initialisation library's loaders that run after a log-in: the
// company's configuration, the centre list and the warehouse list. They read the
// database on the calling thread's connection. What they load into the process's context
// goes through a target that the library above installs (the platform does not know its
// configuration group).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/exports/types.hpp"

namespace yeb::ext {

// A node of the company structure that is a centre.
struct Centre {
    LONG id = 0;
    std::string name;
    LONG parent = 0;        // id of the node above; 0 = none
    BYTE offline_type = 0;  // 0 = an ordinary centre, else a branch node
    LONG companion = 0;
    LONG stamp = 0;     // the centre's stamp id
    LONG location = 0;  // the centre's location id
};

// What the configuration load found.
struct LoadedConfiguration {
    std::string numbering_scheme;  // variable 992
    LONG deadlock_retries = 0;     // variable 218
    BYTE discount_versioning = 0;  // variable 2117
    LONG centre = 0;               // the operator's centre; 0 = none
    LONG centre_companion = 0;
};

struct ConfigurationTarget {
    // The logged-in operator's object type and number.
    std::function<void(SHORT& type, LONG& number)> operator_gid;
    std::function<void(const LoadedConfiguration&)> apply;
};
void set_configuration_target(ConfigurationTarget t);

// Loads the configuration and the operator's centre; GLOBALRESPONSE = 1 on success, else
// it stays as it was.
void WCZYTAJKONFIGURACJE();
// Reloads the centre list g_adm_qCentra from the company structure.
LONG WCZYTAJCENTRA();
// The warehouse list of the centre (no Part of this system reads one: it is emptied).
LONG LISTAMAGAZYNOW();

// g_adm_qCentra: the cached centre list.
std::optional<Centre> find_centre(LONG id);
std::vector<Centre> centres();

// The value of a company configuration variable (its first row); nullopt when missing.
std::optional<std::string> company_variable(SHORT number);

}  // namespace yeb::ext
