#include "shell/asset_admission.h"

#include "support/case_names.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

namespace lumacrest {
namespace {

namespace fs = std::filesystem;

// A data root and a resource root with a file each, and beside them what must stay out of reach:
// a file outside both, a sibling whose name extends the data root's, and links pointing out.
class AssetAdmissionTest : public ::testing::Test {
protected:
    AssetAdmissionTest() {
        for (const auto* dir : {"data-root/covers", "resources/builtin", "outside", "data-root-evil"})
            fs::create_directories(m_dir / dir);
        write("data-root/covers/cover.png");
        write("data-root/covers/封面 1%.png");
        write("resources/builtin/logo.png");
        write("outside/secret.png");
        write("data-root-evil/cover.png");
        fs::create_symlink(m_dir / "outside/secret.png", m_dir / "data-root/escape.png");
        fs::create_symlink(m_dir / "outside", m_dir / "data-root/outside-dir");
        fs::create_symlink(m_dir / "data-root/covers/cover.png", m_dir / "data-root/inner-link.png");
    }

    void write(const std::string& name) { std::ofstream(m_dir / name) << "bytes of " << name; }

    fs::path root(const std::string& name) const { return fs::canonical(m_dir.path()) / name; }

    // The address the page makes of a path: the whole path percent-encoded.
    static std::string address(const fs::path& path) {
        std::string encoded;
        for (unsigned char c : path.native()) {
            if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
                encoded += static_cast<char>(c);
            } else {
                char escape[4];
                std::snprintf(escape, sizeof escape, "%%%02X", c);
                encoded += escape;
            }
        }
        return std::string(kAssetOrigin) + encoded;
    }

    AssetScope scope() const { return AssetScope(root("data-root"), root("resources")); }

    test::TempDir m_dir;
};

TEST_F(AssetAdmissionTest, AdmitsRegularFilesInsideEitherRootAsTheirCanonicalPath) {
    struct Case {
        std::string requested;
        std::string served;
    };
    const Case cases[] = {
        {"data-root/covers/cover.png", "data-root/covers/cover.png"},
        {"data-root/covers/封面 1%.png", "data-root/covers/封面 1%.png"},
        {"resources/builtin/logo.png", "resources/builtin/logo.png"},
        {"data-root/inner-link.png", "data-root/covers/cover.png"},
        {"data-root/covers/../covers/./cover.png", "data-root/covers/cover.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        const auto admission = admit_asset_request(address(root(c.requested)), scope());
        ASSERT_TRUE(std::holds_alternative<AdmittedAsset>(admission));
        const auto& asset = std::get<AdmittedAsset>(admission);
        EXPECT_EQ(asset.path, root(c.served));
        EXPECT_EQ(asset.size, fs::file_size(root(c.served)));
    }
}

TEST_F(AssetAdmissionTest, RefusesEverythingElse) {
    struct Case {
        std::string name;
        std::string uri;
        AssetRefusal refusal;
    };
    const Case cases[] = {
        {"outside both roots", address(root("outside/secret.png")), AssetRefusal::Forbidden},
        {"link escaping the data root", address(root("data-root/escape.png")), AssetRefusal::Forbidden},
        {"through a linked folder", address(root("data-root/outside-dir/secret.png")), AssetRefusal::Forbidden},
        {"dot-dot out of the data root", address(root("data-root/covers/../../outside/secret.png")),
         AssetRefusal::Forbidden},
        {"sibling sharing the root's prefix", address(root("data-root-evil/cover.png")), AssetRefusal::Forbidden},
        {"a folder inside the root", address(root("data-root/covers")), AssetRefusal::Forbidden},
        {"the root itself", address(root("data-root")), AssetRefusal::Forbidden},
        {"a missing file", address(root("data-root/covers/missing.png")), AssetRefusal::NotFound},
        {"an encoded NUL", address(root("data-root/covers/cover.png")) + "%00", AssetRefusal::NotFound},
        {"a relative path", std::string(kAssetOrigin) + "covers%2Fcover.png", AssetRefusal::NotFound},
        {"a bad escape", std::string(kAssetOrigin) + "%2Ftmp%2", AssetRefusal::NotFound},
        {"another host", "asset://elsewhere/" + address(root("data-root/covers/cover.png")).substr(kAssetOrigin.size()),
         AssetRefusal::NotFound},
        {"another scheme", "file://" + root("data-root/covers/cover.png").string(), AssetRefusal::NotFound},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto admission = admit_asset_request(c.uri, scope());
        ASSERT_TRUE(std::holds_alternative<AssetRefusal>(admission));
        EXPECT_EQ(std::get<AssetRefusal>(admission), c.refusal);
    }
}

TEST_F(AssetAdmissionTest, AQueryOrFragmentIsNotPartOfThePath) {
    const auto uri = address(root("data-root/covers/cover.png"));
    for (const auto& suffix : {"?v=2", "#top"}) {
        SCOPED_TRACE(suffix);
        EXPECT_TRUE(std::holds_alternative<AdmittedAsset>(admit_asset_request(uri + suffix, scope())));
    }
}

TEST_F(AssetAdmissionTest, AResourceRootThatDoesNotResolveAdmitsNothingBesideTheDataRoot) {
    const AssetScope without_resources(root("data-root"), root("no-such-folder"));
    EXPECT_TRUE(std::holds_alternative<AdmittedAsset>(
        admit_asset_request(address(root("data-root/covers/cover.png")), without_resources)));
    EXPECT_EQ(
        std::get<AssetRefusal>(admit_asset_request(address(root("resources/builtin/logo.png")), without_resources)),
        AssetRefusal::Forbidden);
}

TEST_F(AssetAdmissionTest, AnUnencodedAbsolutePathNamesTheSameFile) {
    // The page always encodes; a path written plainly after a second slash is still just a path.
    const auto plain = std::string(kAssetOrigin) + root("data-root/covers/cover.png").string();
    EXPECT_EQ(asset_request_path(plain), root("data-root/covers/cover.png"));
}

}  // namespace
}  // namespace lumacrest
