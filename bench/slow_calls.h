#pragma once

// How much longer the slow_calls fixture makes each SDL_UpdateRects and SDL_Flip.
constexpr long SLOW_CALL_NS = 2000000;
