// Driven by WebKitWebDriver, MiniBrowser keeps its website data in memory
// only (it asks WebKit for an ephemeral store in automation mode, as for a
// private window), and WebKit gives such a store no HTTP cache: a service
// worker's install downloaded the page's files again where every Safari
// outside a private window revalidates them. Loaded into MiniBrowser
// (LD_PRELOAD, lib/engine.mjs), this gives it a store on disk instead, in
// the directory QUARVEX_WEBKIT_PROFILE names, fresh for each browser.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

typedef void *(*NewStore)(const char *firstProperty, ...);
typedef void *(*NewEphemeralStore)(void);

void *webkit_website_data_manager_new_ephemeral(void)
{
    const char *profile = getenv("QUARVEX_WEBKIT_PROFILE");
    if (!profile || !*profile) {
        NewEphemeralStore ephemeral = (NewEphemeralStore)dlsym(RTLD_NEXT, "webkit_website_data_manager_new_ephemeral");
        return ephemeral();
    }
    char data[4096], cache[4096];
    snprintf(data, sizeof data, "%s/data", profile);
    snprintf(cache, sizeof cache, "%s/cache", profile);
    NewStore store = (NewStore)dlsym(RTLD_DEFAULT, "webkit_website_data_manager_new");
    return store("base-data-directory", data, "base-cache-directory", cache, (const char *)0);
}
