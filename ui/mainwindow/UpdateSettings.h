#pragma once
// The update's settings as the user's settings give them: the page (or the one the
// environment names), the proxy with its user and password, the timeout.

#include "UpgradeThread.h"

class TImpostazioniGenerali;

// Without a proxy in use all of the proxy's values are left empty.
THttpSettings HttpSettingsOf(const TImpostazioniGenerali& settings);
TUpdateSettings UpdateSettingsOf(const TImpostazioniGenerali& settings, const QString& nation);
