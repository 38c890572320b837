#include "UpdateSettings.h"

#include "Impostazioni.h"

THttpSettings HttpSettingsOf(const TImpostazioniGenerali& settings) {
    THttpSettings http;
    // A stored time of none or less would leave a stalled download waiting for ever: it reads
    // as the default, as a value that cannot be read does.
    if (settings.HttpTimeout > 0) http.TimeoutMs = settings.HttpTimeout;
    if (settings.HttpUsaProxy) {
        http.UseProxy = true;
        http.ProxyHost = settings.HttpProxy;
        http.ProxyPort = settings.HttpProxyPort;
        http.User = settings.HttpProxyUser;
        http.Password = settings.HttpProxyPass;
    }
    return http;
}

TUpdateSettings UpdateSettingsOf(const TImpostazioniGenerali& settings, const QString& nation) {
    TUpdateSettings update;
    update.Page = EffectiveUpdatePage(settings.UpdatePage);
    update.Nation = nation;
    update.Http = HttpSettingsOf(settings);
    return update;
}
