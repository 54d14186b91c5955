/*
 * Turns each Reason into the fixed name that --json and the library carry. Every name is spelled
 * exactly as its enumerator and is a string literal, so the returned view points at static storage
 * and stays valid for the whole program; a caller may keep it without copying.
 */
#include "engine/report.h"

namespace engine {

// There is one case per enumerator and no default label, so compilers that check switches over an
// enum class can warn when a new Reason gets no name. The cases follow the enum's order, which
// makes a gap easy to spot against the header.
std::string_view ReasonName(Reason reason) {
    // Editing a string here changes what --json prints for that reason, whatever the enumerator
    // itself is called.
    switch (reason) {
        case Reason::none: return "none";
        case Reason::fits: return "fits";
        case Reason::already_small: return "already_small";
        case Reason::unreachable: return "unreachable";
        case Reason::at_floor: return "at_floor";
        case Reason::set_unreachable: return "set_unreachable";
        case Reason::stopped: return "stopped";
        case Reason::not_started: return "not_started";
        case Reason::missing: return "missing";
        case Reason::inaccessible: return "inaccessible";
        case Reason::unreadable: return "unreadable";
        case Reason::unreadable_folder: return "unreadable_folder";
        case Reason::unsupported: return "unsupported";
        case Reason::damaged: return "damaged";
        case Reason::profile_incomplete: return "profile_incomplete";
        case Reason::too_large: return "too_large";
        case Reason::too_many_scans: return "too_many_scans";
        case Reason::input_changed: return "input_changed";
        case Reason::path_too_long: return "path_too_long";
        case Reason::not_in_place: return "not_in_place";
        case Reason::same_name: return "same_name";
        case Reason::existing_output: return "existing_output";
        case Reason::kept_existing: return "kept_existing";
        case Reason::output_appeared: return "output_appeared";
        case Reason::not_a_file: return "not_a_file";
        case Reason::read_only: return "read_only";
        case Reason::write_failed: return "write_failed";
        case Reason::exif_too_large: return "exif_too_large";
        case Reason::no_picture_memory: return "no_picture_memory";
        case Reason::no_decode_memory: return "no_decode_memory";
        case Reason::no_work_memory: return "no_work_memory";
        case Reason::no_exif_memory: return "no_exif_memory";
        case Reason::no_scratch_memory: return "no_scratch_memory";
        case Reason::exif_header: return "exif_header";
        case Reason::codec_error: return "codec_error";
        case Reason::no_source: return "no_source";
        case Reason::no_destination: return "no_destination";
        case Reason::no_target: return "no_target";
        case Reason::target_too_large: return "target_too_large";
        case Reason::invalid_output_folder: return "invalid_output_folder";
        case Reason::output_is_input: return "output_is_input";
        case Reason::unusable_setting: return "unusable_setting";
        case Reason::interval_out_of_range: return "interval_out_of_range";
        case Reason::no_clipboard_picture: return "no_clipboard_picture";
        case Reason::clipboard_failed: return "clipboard_failed";
        case Reason::clipboard_picture_failed: return "clipboard_picture_failed";
        case Reason::clipboard_depth: return "clipboard_depth";
        case Reason::plugin_load_failed: return "plugin_load_failed";
        case Reason::platform_load_failed: return "platform_load_failed";
        case Reason::rows_failed: return "rows_failed";
        case Reason::too_many_plugins: return "too_many_plugins";
        case Reason::plugin_init_failed: return "plugin_init_failed";
        case Reason::plugin_others_may_write: return "plugin_others_may_write";
        case Reason::plugin_folder_relative: return "plugin_folder_relative";
        case Reason::plugin_helper_not_started: return "plugin_helper_not_started";
        case Reason::plugin_crashed: return "plugin_crashed";
        case Reason::plugin_exited: return "plugin_exited";
        case Reason::plugin_timed_out: return "plugin_timed_out";
        case Reason::plugin_stopped: return "plugin_stopped";
        case Reason::plugin_bad_answer: return "plugin_bad_answer";
        case Reason::plugin_not_started: return "plugin_not_started";
        case Reason::plugin_no_memory: return "plugin_no_memory";
        case Reason::settings_unreadable: return "settings_unreadable";
        case Reason::settings_utf16: return "settings_utf16";
    }
    // Reached only by a value no case names, such as an integer cast to Reason
    // (static_cast<Reason>(999)). It falls back to "none" so every input still yields a name,
    // though such a value then cannot be told from Reason::none by its name alone.
    return "none";
}

}  // namespace engine
