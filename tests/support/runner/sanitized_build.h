#pragma once

// Whether this is the sanitized build (-DPADWATCH_SANITIZE=ON): the one switch, which reaches the
// code through the padwatch_sanitize target every test target links.
#ifndef PADWATCH_SANITIZE
#error "link padwatch_sanitize: it says whether this build is sanitized"
#endif

constexpr bool SANITIZED_BUILD = PADWATCH_SANITIZE != 0;
