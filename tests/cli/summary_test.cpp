#include "cli/summary.h"

#include <gtest/gtest.h>

namespace {

using Status = pipeline::ImageOutcome::Status;

// After a stop every input is listed: the one the stop caught apart from those never begun, and
// neither is counted as failed.
TEST(CliSummary, AStoppedRunListsEveryInput) {
    const std::vector<cli::InputResult> results = {
        {"a.jpg", "out/a.jpg", Status::Written, 80, 1000, 2000, {}, {}},
        {"b.jpg", "out/b.jpg", Status::Stopped, 0, 0, 2000, {}, {}},
        {"c.jpg", "out/c.jpg", Status::NotStarted, 0, 0, 2000, {}, {}},
    };
    const std::string text = cli::TextSummary(results);
    EXPECT_NE(text.find("中止\t\t\tb.jpg\n"), std::string::npos) << text;
    EXPECT_NE(text.find("未処理\t\t\tc.jpg\n"), std::string::npos) << text;
    EXPECT_NE(text.find("書き込み 1 件, スキップ 0 件, 失敗 0 件, 中止 1 件, 未処理 1 件\n"), std::string::npos) << text;
    const std::string json = cli::JsonSummary(results);
    EXPECT_NE(json.find("\"source\": \"b.jpg\", \"destination\": null, \"status\": \"stopped\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"source\": \"c.jpg\", \"destination\": null, \"status\": \"not-started\""), std::string::npos) << json;
    // A run that was not stopped says nothing of it.
    EXPECT_EQ(cli::TextSummary({results[0]}).find("中止"), std::string::npos);
}

}  // namespace
