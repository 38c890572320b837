#include "UpdateSettings.h"

#include "Impostazioni.h"

THttpSettings HttpSettingsOf(const TImpostazioniGenerali& settings) {
    THttpSettings http;
    http.TimeoutMs = settings.HttpTimeout;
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
