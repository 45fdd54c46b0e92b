#pragma once

#include "ManualClock.h"

// The tests' name for a clock they set by hand.
using FakeClock = ManualClock;
