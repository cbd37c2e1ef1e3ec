#include "app/model/settings/GSettingsValue.h"

#include <gio/gio.h>

#include <memory>

namespace mirvo::app {

namespace {

using Schema = std::unique_ptr<GSettingsSchema, decltype(&g_settings_schema_unref)>;

// Asking GSettings for a schema that is not installed aborts the process: look it up first.
Schema installedSchema(const char* schema) {
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return Schema(nullptr, &g_settings_schema_unref);
    return Schema(g_settings_schema_source_lookup(source, schema, TRUE), &g_settings_schema_unref);
}

}  // namespace

std::optional<std::string> gsettingsString(const char* schema, const char* key) {
    const Schema found = installedSchema(schema);
    if (!found || !g_settings_schema_has_key(found.get(), key)) return std::nullopt;
    const std::unique_ptr<GSettings, decltype(&g_object_unref)> settings(
        g_settings_new_full(found.get(), nullptr, nullptr), &g_object_unref);
    const std::unique_ptr<GVariant, decltype(&g_variant_unref)> value(
        g_settings_get_value(settings.get(), key), &g_variant_unref);
    if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) return std::nullopt;
    return std::string(g_variant_get_string(value.get(), nullptr));
}

std::shared_ptr<void> watchGSettings(const char* schema, std::function<void()> changed) {
    const Schema found = installedSchema(schema);
    if (!found) return nullptr;
    GSettings* settings = g_settings_new_full(found.get(), nullptr, nullptr);
    g_signal_connect_data(
        settings, "changed", G_CALLBACK(+[](GSettings*, const gchar*, gpointer call) {
            (*static_cast<std::function<void()>*>(call))();
        }),
        new std::function<void()>(std::move(changed)),
        [](gpointer call, GClosure*) { delete static_cast<std::function<void()>*>(call); },
        GConnectFlags(0));
    // GSettings tells of a change only to a key read since a handler was connected: read them all.
    gchar** keys = g_settings_schema_list_keys(found.get());
    for (gchar** key = keys; key && *key; ++key)
        g_variant_unref(g_settings_get_value(settings, *key));
    g_strfreev(keys);
    return std::shared_ptr<void>(settings, &g_object_unref);
}

}  // namespace mirvo::app
