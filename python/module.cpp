// The Python module: keyword options laid onto a libtessavo options handle, the call made with
// the GIL released, and the result (or the reason it failed) turned into Python's own terms.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "tessavo/tessavo.h"

namespace py = pybind11;

namespace {

// Lets unique_ptr free the options handle with the library's own function on every way out of a
// call, including the exceptions MakeOptions throws partway through the keywords.
struct OptionsDeleter {
    void operator()(tessavo_options* options) const { tessavo_options_free(options); }
};
using OptionsHandle = std::unique_ptr<tessavo_options, OptionsDeleter>;
// Finish receives its result in this handle, so the library's result is freed whether Finish
// returns a Result or raises.
struct ResultDeleter {
    void operator()(tessavo_result* result) const { tessavo_result_free(result); }
};
using ResultHandle = std::unique_ptr<tessavo_result, ResultDeleter>;

// A stop that another Python thread requests while a call works.
class Stop {
public:
    // With no handle from the library the constructor throws std::bad_alloc, which pybind11 raises
    // in Python as MemoryError; a Stop therefore always holds a live handle.
    Stop() : stop_(tessavo_stop_new()) {
        if (!stop_) throw std::bad_alloc();
    }
    ~Stop() { tessavo_stop_free(stop_); }
    // Copying is refused because two copies would each free the same handle in their destructors.
    Stop(const Stop&) = delete;
    Stop& operator=(const Stop&) = delete;
    void Request() { tessavo_stop_request(stop_); }
    bool Requested() const { return tessavo_stop_requested(stop_) != 0; }
    // Borrowed: the Stop keeps ownership, so the handle is valid only while this Python object
    // lives.
    tessavo_stop* Handle() const { return stop_; }

private:
    tessavo_stop* stop_;
};

// A plain value copied out of the library's result before that result is freed; Python sees its
// fields as read-only attributes.
struct Result {
    // Stays empty (None in Python) when the library made no bytes, as for fit_file or a picture
    // that did not fit.
    std::optional<py::bytes> data;
    int quality = 0;
    uint64_t size = 0;
    std::string status;
    std::string reason;
    std::string detail;
    // Set only when the library reports a non-zero shrunk width.
    std::optional<std::pair<uint32_t, uint32_t>> shrunk_to;
};

// The progress function of a call and the exception it raised, if any, which ends the call and is
// raised again once it returns.
struct ProgressHook {
    py::object function;
    // Holds the first exception only; CallProgress stops calling the function once this is set.
    std::optional<py::error_already_set> raised;
};

// Called by the library while the GIL is released, so the GIL is taken back before any Python
// object is touched; `user` is the ProgressHook that MakeOptions registered.
int CallProgress(void* user, int quality, uint64_t bytes, int over_target) {
    auto* hook = static_cast<ProgressHook*>(user);
    py::gil_scoped_acquire gil;
    // After one exception every later trial is told to stop at once without calling the function
    // again, so the first exception is the one raised.
    if (hook->raised) return 1;
    try {
        // over_target arrives as a C int and is handed to Python as a bool.
        const py::object answer = hook->function(quality, bytes, over_target != 0);
        // Anything true but None asks for a stop, as the C function's non-zero does.
        return !answer.is_none() && py::bool_(answer) ? 1 : 0;
    } catch (py::error_already_set& error) {
        // The exception is kept rather than let through the C library; returning 1 ends the call,
        // and Finish raises it again afterwards.
        hook->raised = std::move(error);
        return 1;
    }
}

// Builds messages such as "tessavo: smoothing must be an int from 0 to 100".
[[noreturn]] void BadValue(const std::string& option, const std::string& expected) {
    throw py::value_error("tessavo: " + option + " must be " + expected);
}

// Each setter's own range check becomes the ValueError, so the limits live in the library and only
// the wording lives here.
void Check(int code, const std::string& option, const std::string& expected) {
    if (code != TESSAVO_OK) BadValue(option, expected);
}

// bool is excluded because Python's bool is a subclass of int: True is refused instead of counting
// as 1. "5" gives a TypeError naming str, and 2**40 passes the type test but fails the int32 range
// check as a ValueError.
int IntegerOf(const py::handle& value, const std::string& option, const std::string& expected) {
    if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value)) {
        throw py::type_error("tessavo: " + option + " must be " + expected + ", not " +
                             std::string(py::str(py::type::of(value).attr("__name__"))));
    }
    const long long number = value.cast<long long>();
    if (number < INT32_MIN || number > INT32_MAX) BadValue(option, expected);
    return static_cast<int>(number);
}

// Only real bools pass; 1 and 0 are refused with a TypeError.
bool FlagOf(const py::handle& value, const std::string& option) {
    if (!py::isinstance<py::bool_>(value)) throw py::type_error("tessavo: " + option + " must be True or False");
    return value.cast<bool>();
}

// bytes and other objects are refused; only str is read as UTF-8 text.
std::string TextOf(const py::handle& value, const std::string& option) {
    if (!py::isinstance<py::str>(value)) throw py::type_error("tessavo: " + option + " must be a str");
    return value.cast<std::string>();
}

// The 64 steps of a quantisation table.
std::vector<uint16_t> TableOf(const py::handle& value) {
    const std::string expected = "two sequences of 64 steps (0..65535)";
    // The length is checked before any step is read, so 63 steps fail here. A str of 64 characters
    // passes this test and then fails on its first step in IntegerOf as a TypeError, because its
    // items are str.
    if (!py::isinstance<py::sequence>(value) || py::len(value) != 64) BadValue("quant_tables", expected);
    std::vector<uint16_t> table;
    for (const py::handle step : value) {
        const int number = IntegerOf(step, "quant_tables", expected);
        // IntegerOf only bounds to int32; this narrows to the 16-bit range before the cast, so
        // 70000 is refused rather than wrapped.
        if (number < 0 || number > 65535) BadValue("quant_tables", expected);
        table.push_back(static_cast<uint16_t>(number));
    }
    return table;
}

// "2x2,1x1,1x1": the sampling factors of Y, Cb and Cr.
void SetSampling(tessavo_options* options, const std::string& text) {
    // Six factors in order: Y horizontal and vertical, then Cb, then Cr.
    int f[6] = {};
    char x[3] = {}, comma[2] = {};
    int used = 0;
    const std::string expected = "three factor pairs such as \"2x2,1x1,1x1\" (each 1..4)";
    // %n counts the characters read but is not a conversion, so a full match gives 11.
    // "2x2,1x1,1x1" yields f = {2,2,1,1,1,1} with used 11, equal to the length. Trailing text such
    // as "2x2,1x1,1x1x" makes used shorter than the text and is refused. %c accepts any character,
    // so the separators are checked afterwards: "2-2,..." scans but fails on x[0].
    if (std::sscanf(text.c_str(), "%d%c%d%c%d%c%d%c%d%c%d%n", &f[0], &x[0], &f[1], &comma[0], &f[2], &x[1], &f[3], &comma[1],
                    &f[4], &x[2], &f[5], &used) != 11 ||
        static_cast<size_t>(used) != text.size() || x[0] != 'x' || x[1] != 'x' || x[2] != 'x' || comma[0] != ',' ||
        comma[1] != ',') {
        BadValue("sampling", expected);
    }
    // The 1..4 range is left to the setter, and its refusal gives the same message as a malformed
    // text.
    Check(tessavo_options_set_sampling(options, f[0], f[1], f[2], f[3], f[4], f[5]), "sampling", expected);
}

// The keyword options, named as tessavo-cli's long options are (with "_" for "-"), and the advanced
// settings beside them.
OptionsHandle MakeOptions(const py::kwargs& keywords, ProgressHook& hook) {
    // Owned from the start, so a bad later keyword throws and the half-built handle is freed.
    OptionsHandle options(tessavo_options_new());
    if (!options) throw std::bad_alloc();
    tessavo_options* o = options.get();
    // Keywords are applied in the order given; any error abandons the whole handle, so no call
    // runs with part of the options.
    for (const auto& [key, value] : keywords) {
        const std::string name = key.cast<std::string>();
        if (name == "mode") {
            // tessavo_mode_by_name gives a negative number for an unknown name (the tests show
            // "fast" giving -1).
            const int mode = tessavo_mode_by_name(TextOf(value, name).c_str());
            if (mode < 0) BadValue(name, "\"standard\", \"progressive\", \"optimized\" or \"optimized-progressive\"");
            Check(tessavo_options_set_mode(o, mode), name, "a mode");
        } else if (name == "grayscale") {
            Check(tessavo_options_set_grayscale(o, FlagOf(value, name)), name, "True or False");
        } else if (name == "lowest_quality") {
            // None becomes -1, the value that lets the search go down to 0. The next line refuses
            // an explicit -1 or anything lower, so only None produces it; the upper bound of 100
            // is left to the setter.
            const int quality = value.is_none() ? -1 : IntegerOf(value, name, "an int from 0 to 100 or None");
            if (quality < -1 || (!value.is_none() && quality == -1)) BadValue(name, "an int from 0 to 100 or None");
            Check(tessavo_options_set_lowest_quality(o, quality), name, "an int from 0 to 100 or None");
        } else if (name == "shrink") {
            // True shrinks at the default quality, a number at that quality, False not at all.
            if (py::isinstance<py::bool_>(value)) {
                // bool must be tested first because IntegerOf refuses bools. True passes 1 with
                // quality 75, and False passes 0, so the 75 travels beside a switched-off shrink.
                Check(tessavo_options_set_shrink(o, value.cast<bool>(), 75), name, "True, False or a quality");
            } else {
                // Any int turns shrinking on at that quality; the setter refuses values such as 0.
                Check(tessavo_options_set_shrink(o, 1, IntegerOf(value, name, "True, False or an int from 1 to 100")),
                      name, "True, False or an int from 1 to 100");
            }
        } else if (name == "exif") {
            Check(tessavo_options_set_exif(o, FlagOf(value, name)), name, "True or False");
        } else if (name == "force") {
            // The keyword "force" sets replace_existing, matching the command line's option name.
            Check(tessavo_options_set_replace_existing(o, FlagOf(value, name)), name, "True or False");
        } else if (name == "preserve_times") {
            Check(tessavo_options_set_preserve_times(o, FlagOf(value, name)), name, "True or False");
        } else if (name == "coarse_step") {
            // None switches the coarse pass off; 25 is only the interval passed beside that off
            // switch.
            const bool on = !value.is_none();
            Check(tessavo_options_set_coarse_pass(o, on, on ? IntegerOf(value, name, "an int from 1 to 99 or None") : 25),
                  name, "an int from 1 to 99 or None");
        } else if (name == "dct") {
            const std::string method = TextOf(value, name);
            // An unknown name becomes -1, which the setter refuses, so the ValueError lists the
            // three names.
            const int index = method == "float" ? TESSAVO_DCT_FLOAT
                              : method == "islow" ? TESSAVO_DCT_ISLOW
                              : method == "ifast" ? TESSAVO_DCT_IFAST
                                                  : -1;
            Check(tessavo_options_set_dct_method(o, index), name, "\"float\", \"islow\" or \"ifast\"");
        } else if (name == "smoothing") {
            Check(tessavo_options_set_smoothing(o, IntegerOf(value, name, "an int from 0 to 100")), name,
                  "an int from 0 to 100");
        } else if (name == "baseline") {
            Check(tessavo_options_set_baseline(o, FlagOf(value, name)), name, "True or False");
        } else if (name == "sampling") {
            SetSampling(o, TextOf(value, name));
        } else if (name == "quant_tables") {
            // Two null tables give the built-in tables back.
            if (value.is_none()) {
                Check(tessavo_options_set_quant_tables(o, nullptr, nullptr), name, "None");
            } else {
                if (!py::isinstance<py::sequence>(value) || py::len(value) != 2) {
                    BadValue(name, "two sequences of 64 steps (0..65535)");
                }
                // Both tables are checked before the setter runs, so a bad second table raises
                // with no table set.
                const py::sequence pair = py::reinterpret_borrow<py::sequence>(value);
                const std::vector<uint16_t> luminance = TableOf(pair[0]);
                const std::vector<uint16_t> chrominance = TableOf(pair[1]);
                Check(tessavo_options_set_quant_tables(o, luminance.data(), chrominance.data()), name,
                      "two sequences of 64 steps (0..65535)");
            }
        } else if (name == "pixel_limit") {
            if (!py::isinstance<py::int_>(value) || py::isinstance<py::bool_>(value)) {
                throw py::type_error("tessavo: pixel_limit must be an int");
            }
            // Compared as Python ints before any cast, so 2**31 or 10**30 gives a ValueError and
            // not an overflow in the cast.
            const py::int_ number = py::reinterpret_borrow<py::int_>(value);
            if (number < py::int_(1) || number > py::int_(INT32_MAX)) BadValue(name, "an int from 1 to 2147483647");
            const auto pixels = number.cast<long long>();
            Check(tessavo_options_set_pixel_limit(o, static_cast<uint64_t>(pixels)), name, "an int from 1 to 2147483647");
        } else if (name == "threads") {
            Check(tessavo_options_set_threads(o, IntegerOf(value, name, "an int from 0 to 256")), name,
                  "an int from 0 to 256");
        } else if (name == "progress") {
            // None leaves the handle without a progress function.
            if (value.is_none()) continue;
            if (!PyCallable_Check(value.ptr())) throw py::type_error("tessavo: progress must be callable");
            // The hook lives in the caller's frame for the whole call, and its address is the
            // library's user pointer for CallProgress.
            hook.function = py::reinterpret_borrow<py::object>(value);
            tessavo_options_set_progress(o, CallProgress, &hook);
        } else if (name == "stop") {
            if (value.is_none()) continue;
            // Only the registered Stop class passes. Its handle is borrowed, and the Stop stays
            // referenced by the keywords dict for the length of the call.
            if (!py::isinstance<Stop>(value)) throw py::type_error("tessavo: stop must be a tessavo.Stop");
            tessavo_options_set_stop(o, value.cast<Stop&>().Handle());
        } else {
            // An unknown keyword is a TypeError, the same type Python raises for an unexpected
            // keyword argument.
            throw py::type_error("tessavo: unknown option '" + name + "'");
        }
    }
    return options;
}

uint64_t TargetOf(const py::handle& target) {
    const std::string expected = "a positive number of bytes up to 4 GB or a size such as \"300KB\"";
    if (py::isinstance<py::str>(target)) {
        const std::string text = target.cast<std::string>();
        // tessavo_parse_size returns 0 for anything it cannot read and for sizes over 4 GB, so 0
        // means refusal: "300KB" gives 307200.
        const uint64_t bytes = tessavo_parse_size(text.c_str());
        if (bytes == 0) throw py::value_error("tessavo: target must be " + expected + ": " + text);
        return bytes;
    }
    // bool is excluded here too, so target=True is a TypeError rather than one byte.
    if (!py::isinstance<py::int_>(target) || py::isinstance<py::bool_>(target)) {
        throw py::type_error("tessavo: target must be an int or a str");
    }
    const py::int_ number = py::reinterpret_borrow<py::int_>(target);
    // The bound is 4 << 30 = 4294967296 bytes, inclusive. Comparing as Python ints keeps a huge
    // int from failing inside the cast.
    if (number < py::int_(1) || number > py::int_(uint64_t{4} << 30)) throw py::value_error("tessavo: target must be " + expected);
    return number.cast<uint64_t>();
}

std::string PathOf(const py::handle& path, const char* what) {
    // os.fspath accepts str, bytes and os.PathLike objects, and raises for anything else.
    const py::object fspath = py::module_::import("os").attr("fspath");
    py::object text;
    try {
        text = fspath(path);
    } catch (py::error_already_set&) {
        throw py::type_error(std::string("tessavo: ") + what + " must be a path (str or os.PathLike)");
    }
    // fspath returns bytes for a bytes path; those are refused, so only text paths reach the
    // library.
    if (!py::isinstance<py::str>(text)) {
        throw py::type_error(std::string("tessavo: ") + what + " must be a path given as str");
    }
    return text.cast<std::string>();
}

// The error number an OSError about a file gets for each reason.
int ErrnoFor(const std::string& reason, int error) {
    // A real errno from the library wins. Without one, the reason word chooses it: "missing" with
    // errno 0 gives ENOENT, which Python raises as FileNotFoundError.
    if (error != 0) return error;
    if (reason == "missing") return ENOENT;
    if (reason == "read_only") return EACCES;
    if (reason == "existing_output" || reason == "output_appeared" || reason == "output_is_input") return EEXIST;
    if (reason == "not_a_file") return EISDIR;
    return EIO;
}

// Raises `type` made of `arguments`, with the reason's word as its `reason` attribute.
[[noreturn]] void Raise(PyObject* type, const py::tuple& arguments, const std::string& reason) {
    // The exception object is built by calling `type` with the tuple. For OSError(errno, text,
    // path), Python's constructor itself returns the subclass that the errno selects.
    const py::object error = py::reinterpret_borrow<py::object>(type)(*arguments);
    error.attr("reason") = reason;
    // OSError chooses its subclass from the error number (FileNotFoundError, ...).
    PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
    throw py::error_already_set();
}

// The result of a call, or the exception its code stands for.
Result Finish(int code, ResultHandle handle, ProgressHook& hook, const std::string& path) {
    // An exception from the progress function takes precedence over whatever code its stop
    // produced.
    if (hook.raised) throw std::move(*hook.raised);
    if (code == TESSAVO_ERROR_MEMORY) throw std::bad_alloc();
    // No result (an argument error, or no handle) means there is no reason word to read, so only
    // the library's text for the code is given.
    if (code == TESSAVO_ERROR_ARGUMENT || !handle) throw py::value_error(std::string("tessavo: ") + tessavo_error_text(code));
    const tessavo_result* r = handle.get();
    const std::string reason = tessavo_result_reason(r);
    const std::string detail = tessavo_result_detail(r);
    // For example "damaged" alone, or "damaged: " followed by libjpeg's message when a detail
    // exists.
    const std::string because = reason + (detail.empty() ? "" : ": " + detail);
    // A setting refused at encode time (a sampling or table the setter accepted) is a ValueError
    // that still carries the reason attribute.
    if (code == TESSAVO_ERROR_SETTINGS) {
        Raise(PyExc_ValueError, py::make_tuple(std::string("tessavo: ") + tessavo_error_text(code) + " (" + because + ")"),
              reason);
    }
    // Fit and FitPixels pass an empty path, so for them an input failure is a ValueError; fit_file
    // gets an OSError that names the file.
    const bool a_file = !path.empty();
    if (code == TESSAVO_ERROR_OUTPUT || (code == TESSAVO_ERROR_INPUT && a_file)) {
        const int error = ErrnoFor(reason, tessavo_result_errno(r));
        const std::string text = std::string(std::strerror(error)) + " (tessavo: " + because + ")";
        Raise(PyExc_OSError, py::make_tuple(error, text, path), reason);
    }
    if (code == TESSAVO_ERROR_INPUT) {
        Raise(PyExc_ValueError, py::make_tuple("tessavo: the data is no picture that can be read (" + because + ")"), reason);
    }

    // Every other code (success, unreachable, stopped and the like) comes back as a Result whose
    // status says how the call ended.
    Result result;
    if (const unsigned char* data = tessavo_result_data(r)) {
        // The bytes are copied into a Python bytes object here, before the handle frees the
        // library's buffer when Finish returns.
        result.data = py::bytes(reinterpret_cast<const char*>(data), tessavo_result_data_size(r));
    }
    result.quality = tessavo_result_quality(r);
    result.size = tessavo_result_size(r);
    result.status = tessavo_result_status_name(r);
    result.reason = reason;
    result.detail = detail;
    // A width of 0 means the picture was not shrunk, and shrunk_to stays None.
    if (tessavo_result_shrunk_width(r) != 0) {
        result.shrunk_to = std::make_pair(tessavo_result_shrunk_width(r), tessavo_result_shrunk_height(r));
    }
    return result;
}

Result Fit(const py::buffer& data, const py::object& target, const py::kwargs& keywords) {
    // The target and options are checked before the buffer is requested, so a bad keyword raises
    // without taking a view of the data.
    const uint64_t target_bytes = TargetOf(target);
    ProgressHook hook;
    const OptionsHandle options = MakeOptions(keywords, hook);
    const py::buffer_info buffer = data.request();
    // One dimension of single bytes with unit stride. A size of 0 or 1 needs no stride check. A
    // memoryview taken with step 2, or an array of int16, is refused.
    if (buffer.ndim != 1 || buffer.itemsize != 1 || (buffer.size > 1 && buffer.strides[0] != 1)) {
        throw py::type_error("tessavo: data must be bytes or a contiguous bytes-like object");
    }
    tessavo_result* result = nullptr;
    int code = 0;
    {
        // The GIL is released for the encoding. buffer_info keeps the view alive throughout, and
        // CallProgress takes the GIL back whenever it needs Python.
        py::gil_scoped_release unlocked;
        code = tessavo_fit_jpeg(options.get(), static_cast<const unsigned char*>(buffer.ptr),
                                static_cast<size_t>(buffer.size), target_bytes, &result);
    }
    // The raw pointer is wrapped at once, so Finish owns it and frees it on every path.
    return Finish(code, ResultHandle(result), hook, "");
}

Result FitPixels(const py::array& array, const py::object& target, const py::kwargs& keywords) {
    // The dtype must be exactly uint8; int8 or uint16 arrays are refused rather than converted.
    if (!array.dtype().is(py::dtype::of<uint8_t>())) {
        throw py::type_error("tessavo: the array must be of dtype uint8, not " + std::string(py::str(array.dtype())));
    }
    // Only H x W or H x W x 3 is accepted; an H x W x 4 array with alpha is refused.
    if (!(array.ndim() == 2 || (array.ndim() == 3 && array.shape(2) == 3))) {
        throw py::value_error("tessavo: the array must be H x W (grey) or H x W x 3 (R, G, B)");
    }
    // Empty axes are refused, and so are axes over UINT32_MAX, which would not survive the
    // narrowing below.
    if (array.shape(0) < 1 || array.shape(1) < 1 || array.shape(0) > UINT32_MAX || array.shape(1) > UINT32_MAX) {
        throw py::value_error("tessavo: the array holds no picture");
    }
    const uint64_t target_bytes = TargetOf(target);
    ProgressHook hook;
    const OptionsHandle options = MakeOptions(keywords, hook);
    // Rows of whole pixels: a view with other steps is copied once.
    const auto rows = py::array_t<uint8_t, py::array::c_style>::ensure(array);
    // ensure returns an empty handle when the conversion fails, with the Python error already set.
    if (!rows) throw py::error_already_set();
    const int format = array.ndim() == 3 ? TESSAVO_PIXELS_RGB : TESSAVO_PIXELS_GREY;
    const auto width = static_cast<uint32_t>(array.shape(1));
    const auto height = static_cast<uint32_t>(array.shape(0));
    tessavo_result* result = nullptr;
    int code = 0;
    {
        py::gil_scoped_release unlocked;
        // After ensure the rows are packed, so the row length is the width times the format's
        // value, here used as the bytes of one pixel.
        code = tessavo_fit_pixels(options.get(), rows.data(), width, height, size_t{width} * static_cast<size_t>(format),
                                  format, target_bytes, &result);
    }
    return Finish(code, ResultHandle(result), hook, "");
}

Result FitFile(const py::object& source, const py::object& destination, const py::object& target,
               const py::kwargs& keywords) {
    const std::string from = PathOf(source, "src");
    // dst None becomes an empty optional and then a null pointer, which asks the library to
    // replace src in place.
    const std::optional<std::string> to =
        destination.is_none() ? std::nullopt : std::optional<std::string>(PathOf(destination, "dst"));
    const uint64_t target_bytes = TargetOf(target);
    ProgressHook hook;
    const OptionsHandle options = MakeOptions(keywords, hook);
    tessavo_result* result = nullptr;
    int code = 0;
    {
        py::gil_scoped_release unlocked;
        code = tessavo_fit_file(options.get(), from.c_str(), to ? to->c_str() : nullptr, target_bytes, &result);
    }
    // An output problem is the output's; an input's, the input's.
    const bool output = code == TESSAVO_ERROR_OUTPUT;
    // Only an output failure with dst given names dst. In-place output failures and all input
    // failures name src, so an existing dst raises FileExistsError for dst.
    return Finish(code, ResultHandle(result), hook, output && to ? *to : from);
}

// Appended to each fit function's docstring so that all three list the same keywords.
constexpr const char* kOptionsDoc = R"(
Options (keywords, named as tessavo-cli's long options):
  mode: "standard" (default), "progressive", "optimized", "optimized-progressive"
  grayscale: bool; exif: bool (keep the Exif segment of a JPEG input)
  lowest_quality: 0..100, or None (the default) to let the search go down to 0
  shrink: True (at quality 75), a quality 1..100, or False: a picture no quality brings under
      the target is made smaller instead
  force: bool (fit_file: replace an existing output); preserve_times: bool (fit_file)
Advanced settings:
  coarse_step: 1..99 or None; dct: "float" (default), "islow", "ifast"; smoothing: 0..100;
  baseline: bool; sampling: "2x2,1x1,1x1"; quant_tables: (64 luminance steps, 64 chrominance
  steps) or None; pixel_limit: the most pixels an input may have; threads: trials at once
  (0: the machine's cores)
  progress: called as progress(quality, size, over_target) after each trial; a true answer stops
  stop: a tessavo.Stop that another thread may request
The GIL is released while the picture is worked on.)";

}  // namespace

PYBIND11_MODULE(tessavo, module) {
    module.doc() = "Makes JPEG pictures fit a size limit at the highest quality that stays under it.";
    // The library's own version string, so the module reports the same version as libtessavo.
    module.attr("__version__") = tessavo_version();

    // Stop is exposed as a class so that another Python thread can hold it and call request()
    // while a fit call runs without the GIL.
    py::class_<Stop>(module, "Stop", "A stop request that calls made with stop=... honour; request() is safe from any thread.")
        .def(py::init<>())
        .def("request", &Stop::Request, "Ends every call that uses this stop at its next step.")
        .def_property_readonly("requested", &Stop::Requested, "Whether request() was called.");

    // The attributes are read-only views of the copied fields; shrunk_to's optional pair appears
    // in Python as a tuple or None.
    py::class_<Result>(module, "Result", "How a picture ended.")
        .def_readonly("data", &Result::data, "The JPEG bytes made (None for fit_file, and when nothing was made).")
        .def_readonly("quality", &Result::quality, "The quality written, 0 when nothing was encoded.")
        .def_readonly("size", &Result::size, "The output's size in bytes, Exif included; for a picture that "
                                             "did not fit, the smallest size it reached.")
        .def_readonly("status", &Result::status,
                      "\"written\", \"unchanged\", \"over-target\", \"skipped\", \"failed\" or \"stopped\".")
        .def_readonly("reason", &Result::reason, "Why it ended so: \"fits\", \"already_small\", \"unreachable\", ...")
        .def_readonly("detail", &Result::detail, "libjpeg's own message, when there is one.")
        .def_readonly("shrunk_to", &Result::shrunk_to, "(width, height) of a picture shrunk to fit, else None.")
        .def("__repr__", [](const Result& r) {
            // Gives text such as "<tessavo.Result written (fits) quality=83 size=300000>".
            return "<tessavo.Result " + r.status + " (" + r.reason + ") quality=" + std::to_string(r.quality) +
                   " size=" + std::to_string(r.size) + ">";
        });

    module.def("fit", &Fit, py::arg("data"), py::arg("target"),
               (std::string("fit(data, target, **options) -> Result\n\n"
                            "Makes a JPEG picture's bytes fit target (bytes as an int, or text such as \"300KB\"; "
                            "KB is 1024 bytes). A picture already small enough comes back as it is (Exif and XMP "
                            "left out unless exif=True). Raises ValueError for a bad argument or data that is no "
                            "readable JPEG, TypeError for an argument of the wrong type.\n") +
                kOptionsDoc)
                   .c_str());
    module.def("fit_pixels", &FitPixels, py::arg("array"), py::arg("target"),
               (std::string("fit_pixels(array, target, **options) -> Result\n\n"
                            "Makes a JPEG of a numpy uint8 array, H x W x 3 (R, G, B) or H x W (grey), that fits "
                            "target.\n") +
                kOptionsDoc)
                   .c_str());
    module.def("fit_file", &FitFile, py::arg("src"), py::arg("dst"), py::arg("target"),
               (std::string("fit_file(src, dst, target, **options) -> Result\n\n"
                            "Writes src made to fit target to dst as tessavo-cli writes it: through a temporary "
                            "file that replaces dst only when complete, never over an existing file unless "
                            "force=True, never onto src. With dst None the output replaces src (only while src "
                            "is still the file that was read). Raises OSError when a file cannot be read or "
                            "written.\n") +
                kOptionsDoc)
                   .c_str());
    // Zero from the library means unreadable or over 4 GB and becomes a ValueError; "300KB"
    // returns 307200.
    module.def("parse_size", [](const std::string& text) {
        const uint64_t bytes = tessavo_parse_size(text.c_str());
        if (bytes == 0) throw py::value_error("tessavo: not a size up to 4 GB: " + text);
        return bytes;
    }, py::arg("text"), "parse_size(text) -> int: \"300KB\", \"1.5MB\", \"2m\", \"120000B\" in bytes (a plain number is in KB).");
}
