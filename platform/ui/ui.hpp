// platform/ui: windows written once against a model and run on a backend.
//
// Offers: the window model (window.hpp, control.hpp, event.hpp) with its event loop;
// the standard window frame every window procedure runs in, with the window hooks and
// the translator (window_frame.hpp, window_hooks.hpp); the list helpers (popup menu,
// sort header, row striping); the dialog service (dialogs.hpp) and the message
// service's presenter on it (message_presenter.hpp); the headless backend for tests
// (headless.hpp). The terminal backend is the separate library yeb_ui_terminal
// (terminal/terminal_backend.hpp), the desktop one the shared library yeb_ui_qt (ui/qt).
//
// Expects: platform/rt for the thread's request, response and mailbox, the global
// threads table, QZAPIACTIVE and G_OTWARTEOKNOYEBERR; platform/store for the per-user
// settings (window placement and state, under APPLICATIONID); platform/msg for the
// presenter interface. Without an installed backend windows run hidden and close as
// cancelled; in programming-interface mode they always do, and questions answer their
// default button.
#pragma once

#include "platform/ui/backend.hpp"
#include "platform/ui/control.hpp"
#include "platform/ui/dialogs.hpp"
#include "platform/ui/event.hpp"
#include "platform/ui/list_classes.hpp"
#include "platform/ui/message_presenter.hpp"
#include "platform/ui/window.hpp"
#include "platform/ui/window_frame.hpp"
#include "platform/ui/window_hooks.hpp"
