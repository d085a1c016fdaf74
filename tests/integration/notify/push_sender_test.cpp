// Phone push against a real HTTP receiver on 127.0.0.1 that refuses the first try.
#include "PushReceiver.h"
#include "TempDir.h"
#include "notify/PushSender.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(PushSender, BothKindsArriveInOrderAfterARefusedFirstTry) {
    struct CCase {
        int mode;
        std::vector<std::string> startHead; // in the start's head
        std::vector<std::string> startBody; // in the start's body ("<still>" = the still's bytes)
        std::vector<std::string> endBody;
    };
    const CCase cases[] = {
        {CPushSender::kNtfy,
         {"Title: Motion: Yard", "Tags: rotating_light", "Priority: 4", "Filename: 0001.jpg",
          "Message: Capture started"},
         {"<still>"},
         {"Lasted 3 s"}},
        {CPushSender::kWebhook,
         {"Content-Type: multipart/form-data"},
         {"name=\"event\"", "application/json", "{\"type\":\"start\"}", "name=\"still\"",
          "image/jpeg", "<still>"},
         {"{\"type\":\"end\"}"}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.mode);
        CTempDir dir;
        const std::string still = dir.File("0001.jpg");
        const std::string stillBytes = std::string("\xFF\xD8\xFF\xE0pixels\0\x01", 12);
        std::ofstream(still, std::ios::binary) << stillBytes;
        std::filesystem::create_directories(dir.File("got"));
        CPushReceiver receiver(dir.File("got"), 1);
        ASSERT_GT(receiver.Port(), 0);
        {
            CPushSender sender(receiver.Url("/yard"), c.mode, [](int) { return 100; });
            sender.Send({"{\"type\":\"start\"}", "Motion: Yard", "Capture started 12:00",
                         "rotating_light", 4, still});
            sender.Send(
                {"{\"type\":\"end\"}", "Capture ended: Yard", "Lasted 3 s", "movie_camera", 3, {}});
            const auto got = receiver.WaitFor(3, 20000);
            ASSERT_EQ(got.size(), 3u);
            EXPECT_TRUE(Has(got[0].head, "Status: 503"));
            // The refused start is tried again, and only then does the end go.
            for (int i : {0, 1}) {
                EXPECT_TRUE(Has(got[i].head, "POST /yard")) << got[i].head;
                for (const std::string& part : c.startHead)
                    EXPECT_TRUE(Has(got[i].head, part)) << part << "\n" << got[i].head;
                for (const std::string& part : c.startBody)
                    EXPECT_TRUE(Has(got[i].body, part == "<still>" ? stillBytes : part)) << part;
            }
            for (const std::string& part : c.endBody)
                EXPECT_TRUE(Has(got[2].body, part)) << part << "\n" << got[2].body;
            EXPECT_FALSE(Has(got[2].body, stillBytes));
        }
    }
}

TEST(PushSender, LogsShowNoLogin) {
    EXPECT_EQ(CPushSender::UrlForLog("https://me:secret@push.example/topic?auth=x"),
              "https://push.example/topic");
    EXPECT_EQ(CPushSender::UrlForLog("http://127.0.0.1:8080/a@b"), "http://127.0.0.1:8080/a@b");
}

} // namespace
