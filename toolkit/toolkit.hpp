// The console toolkit: every program of the suite includes this one header.
#pragma once

#include "toolkit/argnames.hpp"
#include "toolkit/ini.hpp"
#include "toolkit/keys.hpp"
#include "toolkit/listpick.hpp"
#include "toolkit/mouse.hpp"
#include "toolkit/stredit.hpp"
#include "toolkit/textbox.hpp"
