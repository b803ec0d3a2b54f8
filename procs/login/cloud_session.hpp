// The end of the module's cloud (single-sign-on) session, as the end of a database session
// asks for it. The single-sign-on client is joined to it here once it exists; until then
// an open cloud session is left to expire on its own.
#pragma once

namespace yeb::login {

// Called when the module's session ends and the configuration group still holds open
// single-sign-on session parameters.
void end_cloud_session();

}  // namespace yeb::login
