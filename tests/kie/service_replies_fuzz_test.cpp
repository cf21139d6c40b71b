// Mutations of valid replies through every reader of this module: whatever the bytes, each call
// returns an outcome, throws nothing, and every text it produces is valid UTF-8 of bounded size.

#include "kie/service_envelope.h"
#include "kie/service_replies.h"
#include "util/text.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <variant>

namespace lumacrest::test {
namespace {

// A seed is not tied to the reader whose shape it has: each mutated body goes through all of them,
// so a reader also meets replies meant for another.
const std::array<std::string, 10> kSeeds = {
    R"({"code":200,"msg":"success","data":{"credits":12.5}})",
    R"({"code":200,"data":"7"})",
    R"({"code":200,"data":{"downloadUrl":"https://t.example/a.png","fileUrl":"https://t.example/b.png"}})",
    R"({"code":200,"msg":"ok","data":{"taskId":"task_0001"}})",
    R"({"code":422,"msg":"image url expired"})",
    R"({"code":200,"data":{"state":"success","resultJson":"{\"resultUrls\":[\"https://r.example/1.png\"]}"}})",
    R"({"code":200,"data":{"state":"fail","failCode":501,"failMsg":"NSFW","errorMessage":null}})",
    R"({"code":200,"data":{"status":"waiting","resultUrls":["https://r.example/2.png"]}})",
    R"({"code":503,"msg":"busy","data":null})",
    R"({"code":200,"data":{"resultJson":{"resultUrls":[5,"x"]},"resultUrls":[]}})",
};

// Fragments that steer mutations towards the readers' edges.
const std::array<std::string, 16> kFragments = {
    "{",
    "}",
    "[",
    "]",
    "\"",
    "\\",
    ",",
    ":",
    "1e999",
    "-0.0",
    "18446744073709551616",
    "null",
    "\"\xff\"",
    "\"\\ud800\"",
    R"("resultJson":"[[[")",
    R"("state":"SUCCESS")",
};

// Holds one random sequence for the whole run. A body depends on its seed text and on every draw
// made before it, so adding or removing a draw changes all later mutations.
class Mutator {
public:
    explicit Mutator(std::uint64_t seed) : m_random(seed) {}

    std::string mutate(std::string text) {
        // One to three edits build on each other, so a later edit may cut or duplicate what an
        // earlier one inserted.
        const int rounds = 1 + static_cast<int>(below(3));
        for (int i = 0; i < rounds; ++i) mutate_once(text);
        return text;
    }

private:
    // The engine's raw output is the same on every platform; distributions are not.
    std::uint64_t below(std::uint64_t n) { return n == 0 ? 0 : m_random() % n; }

    void mutate_once(std::string& text) {
        // Ranges from 0 to the size inclusive: for 10 bytes the last value, 10, lets an insertion
        // append, while truncating there changes nothing.
        const std::size_t at = below(text.size() + 1);
        switch (below(6)) {
        case 0:  // flip a byte
            // An empty text has no byte to replace. The right side is evaluated before the index,
            // so the order of the two draws is fixed and a run can be repeated.
            if (!text.empty()) text[below(text.size())] = static_cast<char>(below(256));
            break;
        case 1:  // truncate
            text.resize(at);
            break;
        case 2: {  // duplicate a slice
            // The length reaches at most to the end of the text. substr returns a copy, so the
            // insertion does not read from the string it is changing.
            const std::size_t length = below(text.size() - at + 1);
            text.insert(at, text.substr(at, length));
            break;
        }
        case 3:  // insert a fragment
            text.insert(at, kFragments[below(kFragments.size())]);
            break;
        case 4: {  // deep nesting, sometimes past the limit
            // Half of the draws give 0 to 519 levels, on both sides of the limit of 512; the other
            // half give 20,000 to 39,999, far past it.
            const std::size_t depth = below(2) ? below(kMaxReplyJsonDepth + 8) : 20'000 + below(20'000);
            // Only openings are inserted, never their closings, so the reader meets deep nesting
            // that is also unterminated.
            const char* open = below(2) ? "[" : R"({"data":)";
            std::string nest;
            for (std::size_t i = 0; i < depth; ++i) nest += open;
            text.insert(at, nest);
            break;
        }
        default:  // remove a slice
            // At the very end of the text the length can only be 0, which erase accepts.
            text.erase(at, below(text.size() - at + 1));
            break;
        }
    }

    std::mt19937_64 m_random;
};

void expect_sound_text(std::string_view text, std::size_t body_size) {
    EXPECT_TRUE(is_valid_utf8(text));
    // A service text is embedded at most once, plus the fixed words around it.
    EXPECT_LE(text.size(), body_size + 512);
}

void expect_sound(const StudioError& error, std::size_t body_size) { expect_sound_text(error.message(), body_size); }

// A retryable failure carries a bare message and a fatal one a whole StudioError, which goes to
// the overload above.
void expect_sound(const QueryTaskError& error, std::size_t body_size) {
    if (const auto* retry = std::get_if<QueryTaskError::Retryable>(&error.failure))
        expect_sound_text(retry->message, body_size);
    else
        expect_sound(std::get<QueryTaskError::Fatal>(error.failure).error, body_size);
}

// The std::get calls assume that the variant holds the one remaining alternative. With any other
// they throw, and the EXPECT_NO_THROW around this function reports it.
void run_every_reader(int status, const std::string& body) {
    const std::size_t size = body.size();
    // Accepts whatever it is handed, so no upload reply is turned down by the caller's own check
    // and its text gets as far as the size and UTF-8 test.
    const auto accept_all = [](std::string_view) -> Result<void> { return {}; };

    // A successful reading yields no text to check here, so only the error is examined.
    if (const auto credits = map_credits_reply(status, body); !credits) expect_sound(credits.error(), size);

    if (const auto upload = map_upload_reply(status, body, accept_all); upload)
        expect_sound_text(*upload, size);
    else
        expect_sound(upload.error(), size);

    if (const auto created = map_create_task_reply(status, body); created) {
        expect_sound_text(*created, size);
    } else if (const auto* other = std::get_if<CreateTaskFailure::Other>(&created.error().failure)) {
        expect_sound(other->error, size);
        if (other->task_id) expect_sound_text(*other->task_id, size);
    } else {
        expect_sound_text(std::get<CreateTaskFailure::TempUrlExpired>(created.error().failure).message, size);
    }

    if (const auto polled = map_query_reply(status, body); !polled) {
        expect_sound(polled.error(), size);
    } else if (const auto* done = std::get_if<TaskPoll::Succeeded>(&polled->state)) {
        expect_sound_text(done->result_url, size);
    } else if (const auto* failed = std::get_if<TaskPoll::Failed>(&polled->state)) {
        expect_sound_text(failed->code, size);
        expect_sound_text(failed->message, size);
    }

    if (const auto parsed = parse_reply_json(body); parsed) {
        // Tried on the data member and on the whole reply, so the search also meets shapes it is
        // not usually given. The results are dropped: what counts is that the calls return.
        if (const Json* data = find_member(*parsed, "data")) (void)extract_first_result_url(*data);
        (void)extract_first_result_url(*parsed);
    } else {
        // With a body size of 0 the bound is a flat 512 bytes, since a parse error may not contain
        // any of the body.
        expect_sound_text(parsed.error(), 0);
    }
}

TEST(ServiceRepliesFuzzTest, MutatedRepliesNeverCrashOrThrow) {
    constexpr int kMutations = 4000;
    constexpr std::array<int, 6> kStatuses = {200, 401, 404, 422, 429, 500};
    // A fixed seed makes each run the same, so a failing mutation number leads to the same body
    // again, provided all mutations before it are run too.
    Mutator mutator(0x5eed'cafe'f00dULL);
    for (int i = 0; i < kMutations; ++i) {
        // Each of the 10 seeds gets 400 mutations. Seeds and statuses advance together, so seeds
        // at even positions meet 200, 404 and 429, and those at odd positions 401, 422 and 500;
        // resizing either table changes the pairs.
        const std::string body = mutator.mutate(kSeeds[static_cast<std::size_t>(i) % kSeeds.size()]);
        const int status = kStatuses[static_cast<std::size_t>(i) % kStatuses.size()];
        SCOPED_TRACE("mutation " + std::to_string(i));
        EXPECT_NO_THROW(run_every_reader(status, body));
        // Stops at the first bad body, so the output shows one mutation rather than thousands of
        // similar failures.
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace lumacrest::test
