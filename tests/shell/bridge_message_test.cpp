/*
 * Checks the ways in which the page's requests reach the shell: command messages, facility calls
 * and invoke addresses, along with the record of event listeners. The parser tests are tables: a
 * row goes through one call, and the result is compared with the expected command, arguments,
 * typed call or refusal text. Command messages and invoke addresses both come down to a command
 * name and an argument object, while a facility call starts from such a pair and turns it into a
 * typed value. Only the listener test carries state from one call to the next, so there the order
 * of the steps matters.
 */
#include "shell/bridge_message.h"

#include "shell/event_listeners.h"
#include "shell/invoke_request.h"
#include "shell/shell_facilities.h"

#include <gtest/gtest.h>

namespace lumacrest {
namespace {

TEST(BridgeMessageTest, ReadsTheCommandAndItsArgumentObject) {
    struct Case {
        const char* text;
        const char* command;
        Json args;
    };
    // A missing `args` and a null one both come out as an empty object, so code further on can
    // look up keys without testing for null. Keys nobody asked for, such as `extra`, are kept, the
    // order of the two fields does not matter, and the command keeps its letter case.
    const Case cases[] = {
        {R"({"cmd":"load_project","args":{"projectId":"p1","extra":1}})", "load_project",
         Json{{"projectId", "p1"}, {"extra", 1}}},
        {R"({"cmd":"bootstrap_studio"})", "bootstrap_studio", Json::object()},
        {R"({"cmd":"bootstrap_studio","args":null})", "bootstrap_studio", Json::object()},
        {R"({"args":{},"cmd":"list_projects"})", "list_projects", Json::object()},
        {R"({"cmd":"Load_Project","args":{}})", "Load_Project", Json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto message = parse_bridge_message(c.text);
        // Ends the test on a refusal, because the lines below dereference the result.
        ASSERT_TRUE(message.has_value()) << message.error();
        EXPECT_EQ(message->command, c.command);
        EXPECT_EQ(message->args, c.args);
    }
}

TEST(BridgeMessageTest, RefusesMalformedMessagesWithAPlainText) {
    struct Case {
        const char* text;
        // Null for text that is not valid JSON: those rows pin only the common prefix and leave
        // the rest of the wording open.
        const char* refusal;
    };
    // The rows with a full text are valid JSON of the wrong shape. The last one repeats `cmd`: a
    // reader that keeps the later of two equal keys would accept it as command `b`, so duplicates
    // have to be noticed while the text is being read.
    const Case cases[] = {
        {"", nullptr},
        {"not json", nullptr},
        {R"({"cmd":"a"} trailing)", nullptr},
        {R"(["load_project", {}])", "malformed command message: invalid type: sequence, expected a map"},
        {R"({"args":{}})", "malformed command message: missing field `cmd`"},
        {R"({"cmd":7,"args":{}})", "malformed command message: invalid type: integer `7`, expected a string"},
        {R"({"cmd":"a","args":[1]})", "malformed command message: invalid type: sequence, expected a map"},
        {R"({"cmd":"a","args":"{}"})", "malformed command message: invalid type: string \"{}\", expected a map"},
        {R"({"cmd":"a","cmd":"b","args":{}})", "malformed command message: duplicate field `cmd`"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto message = parse_bridge_message(c.text);
        ASSERT_FALSE(message.has_value());
        // Holds for every row, so whoever shows the error can rely on this beginning even where
        // the rest is left open.
        EXPECT_TRUE(message.error().starts_with("malformed command message: "));
        if (c.refusal) {
            EXPECT_EQ(message.error(), c.refusal);
        }
    }
}

TEST(ShellFacilityTest, ReadsTheFacilitiesTheShellServes) {
    struct Case {
        const char* name;
        Json args;
        // The comparison covers both the type of the call and its fields, so a listen read as an
        // unlisten fails even if the event name agrees.
        FacilityCall call;
    };
    const Case cases[] = {
        {"plugin:app|version", Json::object(), AppVersionQuery{}},
        {"plugin:event|listen", Json{{"event", "generation://card-updated"}, {"handler", 3}},
         EventListen{"generation://card-updated", 3}},
        {"plugin:event|unlisten", Json{{"event", "lumacrest://native-file-drop"}, {"eventId", 12}},
         EventUnlisten{"lumacrest://native-file-drop", 12}},
        {"plugin:resource|close", Json{{"rid", 5}}, ResourceClose{5}},
        {"plugin:opener|open_url", Json{{"url", "https://kie.ai/api-key"}}, OpenUrl{"https://kie.ai/api-key"}},
        {"plugin:opener|open_url", Json{{"url", "http://example.com/a?b=c"}}, OpenUrl{"http://example.com/a?b=c"}},
        {"plugin:updater|check", Json::object(), UpdateCheck{}},
        {"plugin:updater|download_and_install", Json{{"rid", 7}}, UpdateInstall{7}},
        {"plugin:process|restart", Json::object(), ProcessRestart{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The result has two layers. The outer one is empty when the name is no facility of the
        // shell; the inner one holds either the typed call or the refusal text, which is why
        // `**call` is needed to reach the call.
        const auto call = parse_facility_call(c.name, c.args);
        ASSERT_TRUE(call.has_value());
        ASSERT_TRUE(call->has_value()) << call->error();
        EXPECT_EQ(**call, c.call);
    }
}

TEST(ShellFacilityTest, RefusesArgumentsThatDoNotFitInTheTableTexts) {
    struct Case {
        const char* name;
        Json args;
        const char* refusal;
    };
    // An argument error names the argument, then the command, then the reason, and the reason
    // depends on how the value fails. Leaving out `handler` gives a missing key; -1 is an integer
    // outside u64 and so an invalid value; 1.5 and the string "3" are invalid types. An address
    // that is a string but neither http nor https gets a sentence of its own that repeats the
    // address, even when it is empty.
    const Case cases[] = {
        {"plugin:event|listen", Json{{"event", "generation://card-updated"}},
         "invalid args `handler` for command `plugin:event|listen`: command plugin:event|listen missing required key "
         "handler"},
        {"plugin:event|listen", Json{{"event", 1}, {"handler", 1}},
         "invalid args `event` for command `plugin:event|listen`: invalid type: integer `1`, expected a string"},
        {"plugin:event|listen", Json{{"event", "bad name!"}, {"handler", 1}},
         "invalid args `event` for command `plugin:event|listen`: invalid value: string \"bad name!\", expected an "
         "event name of letters, digits, '-', '/', ':' and '_'"},
        {"plugin:event|listen", Json{{"event", "a"}, {"handler", -1}},
         "invalid args `handler` for command `plugin:event|listen`: invalid value: integer `-1`, expected u64"},
        {"plugin:event|unlisten", Json{{"event", "a"}, {"eventId", "3"}},
         "invalid args `eventId` for command `plugin:event|unlisten`: invalid type: string \"3\", expected u64"},
        {"plugin:resource|close", Json::object(),
         "invalid args `rid` for command `plugin:resource|close`: command plugin:resource|close missing required key "
         "rid"},
        {"plugin:opener|open_url", Json{{"url", nullptr}},
         "invalid args `url` for command `plugin:opener|open_url`: invalid type: null, expected a string"},
        {"plugin:opener|open_url", Json{{"url", "file:///etc/passwd"}},
         "Refused to open file:///etc/passwd: only http and https addresses open in the browser"},
        {"plugin:opener|open_url", Json{{"url", "javascript:alert(1)"}},
         "Refused to open javascript:alert(1): only http and https addresses open in the browser"},
        {"plugin:opener|open_url", Json{{"url", "kie.ai/api-key"}},
         "Refused to open kie.ai/api-key: only http and https addresses open in the browser"},
        {"plugin:opener|open_url", Json{{"url", ""}},
         "Refused to open : only http and https addresses open in the browser"},
        {"plugin:updater|download_and_install", Json::object(),
         "invalid args `rid` for command `plugin:updater|download_and_install`: command "
         "plugin:updater|download_and_install missing required key rid"},
        {"plugin:updater|download_and_install", Json{{"rid", 1.5}},
         "invalid args `rid` for command `plugin:updater|download_and_install`: invalid type: floating point `1.5`, "
         "expected u64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refusal);
        const auto call = parse_facility_call(c.name, c.args);
        // The outer layer is filled although the arguments are refused: the name is known, and an
        // empty result would wrongly say that the shell does not serve it.
        ASSERT_TRUE(call.has_value());
        ASSERT_FALSE(call->has_value());
        EXPECT_EQ(call->error(), c.refusal);
    }
}

TEST(ShellFacilityTest, OtherNamesAreNoFacilityOfTheShell) {
    // The process is never ended from the page, and the updater's single steps are not served.
    for (const char* name : {"plugin:process|exit", "plugin:updater|download", "plugin:updater|install",
                             "plugin:app|Version", "plugin:app", "bootstrap_studio", "app|version"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(parse_facility_call(name, Json::object()).has_value());
    }
    // The name check needs no arguments, and letter case counts, so `Plugin:` with a capital is
    // not accepted.
    EXPECT_TRUE(is_facility_name("plugin:updater|check"));
    EXPECT_FALSE(is_facility_name("Plugin:app|version"));
    EXPECT_FALSE(is_facility_name("bootstrap_studio"));
}

TEST(InvokeRequestTest, ReadsTheCommandAndArgumentsOfAPostAddress) {
    struct Case {
        const char* uri;
        const char* command;
        Json args;
    };
    // Both the command and `args` are percent-decoded. In the third row `%2B` becomes a plus sign,
    // `%20` a space and `%E5%B0%81` the three UTF-8 bytes of one character. Absent `args` mean an
    // empty object, as in a command message; other parameters and the fragment are passed over.
    const Case cases[] = {
        {"app://localhost/__invoke/import_ad_hoc_image_bytes?args=%7B%7D", "import_ad_hoc_image_bytes", Json::object()},
        {"app://localhost/__invoke/import_ad_hoc_image_bytes", "import_ad_hoc_image_bytes", Json::object()},
        {"app://localhost/__invoke/create_canvas_image_card_from_bytes?args=%7B%22title%22%3A%22a%2Bb%20%E5%B0%81%22%2C%"
         "22posX%22%3Anull%7D",
         "create_canvas_image_card_from_bytes", Json{{"title", "a+b 封"}, {"posX", nullptr}}},
        {"app://localhost/__invoke/import_custom_template_bytes?other=1&args=%7B%22groupId%22%3A%22g%22%7D#x",
         "import_custom_template_bytes", Json{{"groupId", "g"}}},
        {"app://localhost/__invoke/odd%20name", "odd name", Json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        const auto request = parse_invoke_request(c.uri);
        ASSERT_TRUE(request.has_value()) << request.error();
        EXPECT_EQ(request->command, c.command);
        EXPECT_EQ(request->args, c.args);
    }
}

TEST(InvokeRequestTest, RefusesMalformedAddresses) {
    // In order: no command, a zero byte in the command, an array where an object is needed, text
    // that is not JSON, the key `k` given twice, a path outside `__invoke`, another host and
    // another scheme.
    for (const char* uri : {
             "app://localhost/__invoke/",
             "app://localhost/__invoke/a%00b",
             "app://localhost/__invoke/a?args=%5B1%5D",
             "app://localhost/__invoke/a?args=not%20json",
             "app://localhost/__invoke/a?args=%7B%22k%22%3A1%2C%22k%22%3A2%7D",
             "app://localhost/index.html",
             "app://elsewhere/__invoke/a",
             "asset://localhost/__invoke/a",
         }) {
        SCOPED_TRACE(uri);
        EXPECT_FALSE(parse_invoke_request(uri).has_value());
    }
}

TEST(InvokeRequestTest, TheBodyLimitIsOneByteAboveTheLargestImage) {
    // The image gate takes 26,214,400 bytes; one more is what makes it say the file is too large.
    EXPECT_EQ(kInvokeBodyLimit, 26'214'400u + 1);
}

TEST(EventListenersTest, KeepsWhichEventsHaveListenersUntilThePageReloads) {
    EventListeners listeners;
    // Two listeners of one event get ids of their own, so that one can be taken away without the
    // other.
    const auto first = listeners.listen("generation://card-updated");
    const auto second = listeners.listen("generation://card-updated");
    EXPECT_NE(first, second);
    EXPECT_TRUE(listeners.has_listeners("generation://card-updated"));
    EXPECT_FALSE(listeners.has_listeners("generation://history-cover-added"));

    listeners.unlisten("generation://history-cover-added", first);  // another event's id takes nothing away
    listeners.unlisten("generation://card-updated", first);
    // Still true, because `second` remains: an event counts as listened to until its last listener
    // is gone.
    EXPECT_TRUE(listeners.has_listeners("generation://card-updated"));
    listeners.unlisten("generation://card-updated", second);
    EXPECT_FALSE(listeners.has_listeners("generation://card-updated"));

    const auto before_reload = listeners.listen("lumacrest://native-file-drop");
    // Takes away the listeners but must not restart the numbering. If ids began again,
    // `after_reload` could equal `before_reload`, and the late unlisten below would remove the new
    // page's listener.
    listeners.clear();
    EXPECT_FALSE(listeners.has_listeners("lumacrest://native-file-drop"));
    // An id of the old page never names a listener of the new one.
    const auto after_reload = listeners.listen("lumacrest://native-file-drop");
    EXPECT_NE(after_reload, before_reload);
    listeners.unlisten("lumacrest://native-file-drop", before_reload);
    EXPECT_TRUE(listeners.has_listeners("lumacrest://native-file-drop"));
}

}  // namespace
}  // namespace lumacrest
