// An X client that takes the CLIPBOARD selection and misbehaves as its owner, for the tests of what
// the application does with such owners. Plain xcb, so that every answer (and every answer not given)
// is exactly as written here.
//
//   hostile-owner MODE [--bytes N] [--targets N] [--text T] [--concealed] [--targets-delay-ms N]
//                 [--data-delay-ms N] [--announce N] [--log FILE]
//
//   silent        answers no request at all, not even TARGETS
//   silent-data   lists --targets N targets (text, HTML, RTF, PNG and made-up ones), never sends data
//   image         a PNG flavour of --bytes N bytes, sent in chunks (INCR) whose header announces
//                 --announce N bytes (the true size by default); with --text T, that text beside it
//   text          UTF8_STRING and text/plain;charset=utf-8 of --bytes N bytes, in chunks when large
//   invalid-utf8  every text flavour (and HTML and RTF) with byte sequences that are not UTF-8
//   die-mid-incr  starts a chunked transfer of --bytes N bytes of text and exits after three chunks
//   late          UTF8_STRING and text/plain;charset=utf-8 holding --text T, and with --concealed the
//                 concealed marker too; answers TARGETS after --targets-delay-ms and the data after
//                 --data-delay-ms, also once another client has taken the selection
//
// Prints "owning" once it owns the selection. Each request is appended to the log as "asked TARGET",
// each answer as "answered TARGET", and the end of each chunked transfer as "finished NS", NS being
// the monotonic clock's nanoseconds (the clock std::chrono::steady_clock reads). Leaves when another
// client takes the selection and no answer is still due.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Options {
    std::string mode;
    std::size_t bytes = 1'000'000;
    int targets = 40;
    std::string log;
    std::string text;
    bool concealed = false;
    std::size_t announce = 0;
    std::chrono::milliseconds targetsDelay{0};
    std::chrono::milliseconds dataDelay{0};
};

// A chunked transfer to one requestor, advanced each time the requestor deletes the property.
struct Transfer {
    xcb_atom_t type = XCB_NONE;
    const Bytes* data = nullptr;
    std::size_t sent = 0;
    int chunks = 0;
    bool finished = false; // the empty closing chunk was written
};

constexpr std::size_t chunkSize = 1 << 20;

xcb_connection_t* connection = nullptr;
std::map<std::string, xcb_atom_t> atoms;

xcb_atom_t atom(const std::string& name)
{
    if (auto found = atoms.find(name); found != atoms.end())
        return found->second;
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(name.size()), name.data()),
        nullptr);
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_NONE};
    std::free(reply);
    atoms[name] = value;
    return value;
}

std::string atomName(xcb_atom_t value)
{
    xcb_get_atom_name_reply_t* reply =
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, value), nullptr);
    if (!reply)
        return "?";
    std::string name(xcb_get_atom_name_name(reply),
                     static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
    std::free(reply);
    return name;
}

// Bytes that a truncation or a reordering would change: a PNG signature, then a counter's bytes.
Bytes imageBytes(std::size_t size)
{
    static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = i < sizeof signature ? signature[i] : static_cast<std::uint8_t>((i * 2654435761u) >> 24);
    return bytes;
}

// Numbered lines of text, cut to the size.
Bytes textBytes(std::size_t size)
{
    Bytes bytes;
    bytes.reserve(size + 64);
    for (long line = 0; bytes.size() < size; ++line) {
        const std::string text = "line " + std::to_string(line) + " of a large copy\n";
        bytes.insert(bytes.end(), text.begin(), text.end());
    }
    bytes.resize(size);
    return bytes;
}

Bytes fromString(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

void notify(const xcb_selection_request_event_t& request, xcb_atom_t property)
{
    xcb_selection_notify_event_t event{};
    event.response_type = XCB_SELECTION_NOTIFY;
    event.time = request.time;
    event.requestor = request.requestor;
    event.selection = request.selection;
    event.target = request.target;
    event.property = property;
    xcb_send_event(connection, 0, request.requestor, XCB_EVENT_MASK_NO_EVENT,
                   reinterpret_cast<const char*>(&event));
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (argc < 2) {
        std::fprintf(stderr, "usage: hostile-owner MODE [--bytes N] [--targets N] [--log FILE]\n");
        return 2;
    }
    options.mode = argv[1];
    for (int i = 2; i < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--concealed") {
            options.concealed = true;
            --i;
            continue;
        }
        if (i + 1 >= argc)
            break;
        if (name == "--bytes")
            options.bytes = std::stoull(argv[i + 1]);
        else if (name == "--targets")
            options.targets = std::stoi(argv[i + 1]);
        else if (name == "--log")
            options.log = argv[i + 1];
        else if (name == "--announce")
            options.announce = std::stoull(argv[i + 1]);
        else if (name == "--text")
            options.text = argv[i + 1];
        else if (name == "--targets-delay-ms")
            options.targetsDelay = std::chrono::milliseconds(std::stoll(argv[i + 1]));
        else if (name == "--data-delay-ms")
            options.dataDelay = std::chrono::milliseconds(std::stoll(argv[i + 1]));
    }

    int screenNumber = 0;
    connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return 1;
    xcb_get_maximum_request_length(connection); // big requests, for 1 MiB chunks
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screens.data->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);

    // What is offered, target by target.
    std::vector<std::pair<std::string, Bytes>> flavours;
    const std::string& mode = options.mode;
    if (mode == "image") {
        flavours.emplace_back("image/png", imageBytes(options.bytes));
        if (!options.text.empty())
            flavours.emplace_back("UTF8_STRING", fromString(options.text));
    } else if (mode == "text" || mode == "die-mid-incr") {
        const Bytes text = textBytes(options.bytes);
        flavours.emplace_back("UTF8_STRING", text);
        flavours.emplace_back("text/plain;charset=utf-8", text);
    } else if (mode == "invalid-utf8") {
        const std::string broken =
            "before \xC3\x28 middle \xFF\xFE\xFD after \xED\xA0\x80 end \xF4\x90\x80\x80";
        for (const char* target : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "TEXT"})
            flavours.emplace_back(target, fromString(broken));
        flavours.emplace_back("text/html", fromString("<p>" + broken + "</p>"));
        flavours.emplace_back("text/rtf", fromString("{\\rtf1\\ansi " + broken + "}"));
    } else if (mode == "silent-data") {
        for (const char* target :
             {"UTF8_STRING", "text/plain;charset=utf-8", "text/html", "text/rtf", "image/png"})
            flavours.emplace_back(target, Bytes{});
        for (int i = static_cast<int>(flavours.size()); i < options.targets; ++i)
            flavours.emplace_back("application/x-flavour-" + std::to_string(i), Bytes{});
    } else if (mode == "late") {
        flavours.emplace_back("UTF8_STRING", fromString(options.text));
        flavours.emplace_back("text/plain;charset=utf-8", fromString(options.text));
        if (options.concealed)
            flavours.emplace_back("org.nspasteboard.ConcealedType", Bytes{});
    } else if (mode != "silent") {
        std::fprintf(stderr, "hostile-owner: unknown mode %s\n", mode.c_str());
        return 2;
    }

    const xcb_atom_t clipboard = atom("CLIPBOARD");
    const xcb_atom_t targetsAtom = atom("TARGETS");
    const xcb_atom_t incr = atom("INCR");
    for (auto& flavour : flavours)
        atom(flavour.first);
    xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, clipboard), nullptr);
    const bool owning = owner && owner->owner == window;
    std::free(owner);
    if (!owning)
        return 1;
    std::printf("owning\n");
    std::fflush(stdout);

    std::ofstream log;
    if (!options.log.empty())
        log.open(options.log, std::ios::app);

    // Transfers by requestor window and property.
    std::map<std::pair<xcb_window_t, xcb_atom_t>, Transfer> transfers;
    const auto answer = [&](const xcb_selection_request_event_t& request) {
        const xcb_atom_t property = request.property == XCB_NONE ? request.target : request.property;
        if (request.target == targetsAtom) {
            std::vector<xcb_atom_t> list{targetsAtom};
            for (const auto& flavour : flavours)
                list.push_back(atom(flavour.first));
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, XCB_ATOM_ATOM,
                                32, static_cast<std::uint32_t>(list.size()), list.data());
            notify(request, property);
        } else if (mode == "silent-data") {
            return; // listed, and never sent
        } else {
            const Bytes* data = nullptr;
            for (const auto& flavour : flavours) {
                if (atom(flavour.first) == request.target)
                    data = &flavour.second;
            }
            if (!data) {
                notify(request, XCB_NONE);
            } else if (data->size() <= chunkSize) {
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property,
                                    request.target, 8, static_cast<std::uint32_t>(data->size()),
                                    data->data());
                notify(request, property);
            } else {
                const std::uint32_t eventMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(connection, request.requestor, XCB_CW_EVENT_MASK, &eventMask);
                const auto size =
                    static_cast<std::uint32_t>(options.announce ? options.announce : data->size());
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request.requestor, property, incr, 32,
                                    1, &size);
                transfers[{request.requestor, property}] = Transfer{request.target, data, 0, 0, false};
                notify(request, property);
            }
        }
        log << "answered " << atomName(request.target) << std::endl;
        xcb_flush(connection);
    };

    // Answers held back, by when they are due; a late answer goes out even after the selection was lost.
    std::multimap<std::chrono::steady_clock::time_point, xcb_selection_request_event_t> due;
    bool lost = false;
    const int descriptor = xcb_get_file_descriptor(connection);
    for (;;) {
        while (!due.empty() && due.begin()->first <= std::chrono::steady_clock::now()) {
            answer(due.begin()->second);
            due.erase(due.begin());
        }
        if (lost && due.empty())
            break;
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (!event) {
            if (xcb_connection_has_error(connection))
                break;
            int timeout = -1;
            if (!due.empty()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    due.begin()->first - std::chrono::steady_clock::now());
                timeout = static_cast<int>(std::max<long long>(0, left.count()) + 1);
            }
            pollfd waiting{descriptor, POLLIN, 0};
            ::poll(&waiting, 1, timeout);
            continue;
        }
        const int type = event->response_type & 0x7f;
        if (type == XCB_SELECTION_CLEAR) {
            lost = true;
        } else if (type == XCB_SELECTION_REQUEST) {
            const auto request = *reinterpret_cast<xcb_selection_request_event_t*>(event);
            log << "asked " << atomName(request.target) << std::endl;
            const auto delay = request.target == targetsAtom ? options.targetsDelay : options.dataDelay;
            // The silent owner answers nothing, not even TARGETS.
            if (mode != "silent" && delay.count() > 0)
                due.emplace(std::chrono::steady_clock::now() + delay, request);
            else if (mode != "silent")
                answer(request);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto& changed = *reinterpret_cast<xcb_property_notify_event_t*>(event);
            auto found = transfers.find({changed.window, changed.atom});
            if (changed.state == XCB_PROPERTY_DELETE && found != transfers.end()) {
                Transfer& transfer = found->second;
                if (transfer.finished) {
                    log << "finished " << std::chrono::steady_clock::now().time_since_epoch().count()
                        << std::endl;
                    transfers.erase(found);
                } else {
                    const std::size_t length = std::min(chunkSize, transfer.data->size() - transfer.sent);
                    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, changed.window, changed.atom,
                                        transfer.type, 8, static_cast<std::uint32_t>(length),
                                        transfer.data->data() + transfer.sent);
                    transfer.sent += length;
                    transfer.finished = length == 0;
                    ++transfer.chunks;
                    xcb_flush(connection);
                    if (mode == "die-mid-incr" && transfer.chunks == 3) {
                        log << "died" << std::endl;
                        _exit(0);
                    }
                }
            }
        }
        std::free(event);
    }
    xcb_disconnect(connection);
    return 0;
}
