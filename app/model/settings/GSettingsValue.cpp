#include "app/model/settings/GSettingsValue.h"

#include <gio/gio.h>

#include <memory>

namespace mirvo::app {

std::optional<std::string> gsettingsString(const char* schema, const char* key) {
    // Asking GSettings for a schema that is not installed aborts the process: look it up first.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source) return std::nullopt;
    const std::unique_ptr<GSettingsSchema, decltype(&g_settings_schema_unref)> found(
        g_settings_schema_source_lookup(source, schema, TRUE), &g_settings_schema_unref);
    if (!found || !g_settings_schema_has_key(found.get(), key)) return std::nullopt;
    const std::unique_ptr<GSettings, decltype(&g_object_unref)> settings(
        g_settings_new_full(found.get(), nullptr, nullptr), &g_object_unref);
    const std::unique_ptr<GVariant, decltype(&g_variant_unref)> value(
        g_settings_get_value(settings.get(), key), &g_variant_unref);
    if (!value || !g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) return std::nullopt;
    return std::string(g_variant_get_string(value.get(), nullptr));
}

}  // namespace mirvo::app
