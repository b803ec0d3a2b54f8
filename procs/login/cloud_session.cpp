#include "procs/login/cloud_session.hpp"

namespace yeb::login {

// Without a single-sign-on client there is no cloud session this module could end.
void end_cloud_session() {}

}  // namespace yeb::login
