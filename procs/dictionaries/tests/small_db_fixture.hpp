// The company database of the dictionary tests, as the small services' tests name it.
#pragma once

#include <vector>

#include "procs/dictionaries/tests/dictionaries_db_fixture.hpp"

namespace yeb::dictionaries::testing {

class SmallDb : public CompanyDb {
protected:
    static std::vector<ULONG> message_numbers() {
        std::vector<ULONG> out;
        for (const auto& m : msg::api_messages()) out.push_back(m.number);
        return out;
    }
};

}  // namespace yeb::dictionaries::testing
