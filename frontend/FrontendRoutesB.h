// The routes the title screen fills (routes::kTitle).
#pragma once

void registerFrontendRoutesB();
