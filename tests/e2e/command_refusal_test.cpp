// How the page learns that a call did not fit or a command failed: plain texts for names and
// arguments, {code, message} for the command's own failure, and nothing changed in the store.

#include "e2e/studio_test.h"

namespace lumacrest::test {
namespace {

struct Refusal {
    std::string_view what;
    std::string_view command;
    PageJson args;
    PageJson failure;
};

TEST_F(StudioTest, RefusedCallsAnswerTheirExactFailureValueAndChangeNothing) {
    PageJson before = bootstrap();
    PageJson project_id = before["projects"][0]["id"];
    const std::vector<Refusal> refusals = {
        {"a name one letter short", "list_project", PageJson::object(), "Command list_project not found"},
        {"a name in other letter case", "Load_Project", {{"projectId", project_id}}, "Command Load_Project not found"},
        {"a required argument absent", "load_project", PageJson::object(),
         "invalid args `projectId` for command `load_project`: command load_project missing required key projectId"},
        {"a blank project name",
         "rename_project",
         {{"projectId", project_id}, {"name", "   "}},
         {{"code", "VALIDATION_ERROR"}, {"message", "工程名称不能为空"}}},
        {"an unknown project",
         "load_project",
         {{"projectId", "no-such-project"}},
         {{"code", "NOT_FOUND"}, {"message", "画布工程不存在"}}},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.what);
        PageOutcome outcome = invoke(refusal.command, refusal.args);
        EXPECT_FALSE(outcome.ok) << describe(outcome);
        EXPECT_EQ(outcome.value, refusal.failure);
    }

    PageOutcome projects = invoke("list_projects");
    ASSERT_TRUE(projects.ok) << describe(projects);
    ASSERT_EQ(projects.value.size(), 1u) << projects.value;
    EXPECT_EQ(projects.value[0]["name"], before["projects"][0]["name"]);
    EXPECT_EQ(projects.value[0]["generatorCount"], before["projects"][0]["generatorCount"]);
}

}  // namespace
}  // namespace lumacrest::test
