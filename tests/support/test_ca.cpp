/*
 * Makes a self-signed CA and a server certificate signed by it, then writes both certificates and
 * the server's key as PEM files. All of it happens in the TestCertificates constructor, where
 * names and extensions are set before signing because the signature covers them. The CA's private
 * key is not written out, so it is gone once the constructor ends. Failures that check sees leave
 * as a std::runtime_error.
 */
#include "support/test_ca.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace lumacrest::test {

namespace {

struct KeyFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
    void operator()(X509* cert) const { X509_free(cert); }
};
struct BioFree {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyFree>;
using Cert = std::unique_ptr<X509, CertFree>;

void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

Key make_key() {
    Key key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key generation failed");
    return key;
}

// The value is in OpenSSL's configuration syntax. The context carries both certificates because
// some values are computed from them: "hash" from the public key of cert, "keyid" from the
// issuer's key identifier.
void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
    check(extension != nullptr, "bad extension");
    // X509_add_ext stores a copy, so the extension is freed here whether or not that worked,
    // before check can throw.
    const bool added = X509_add_ext(cert, extension, -1) == 1;
    X509_EXTENSION_free(extension);
    check(added, "adding an extension failed");
}

// A certificate for the subject key, without extensions and unsigned; the issuer name is the
// subject's own until the caller sets another.
Cert make_certificate(EVP_PKEY* subject_key, const std::string& common_name, long serial) {
    Cert cert(X509_new());
    check(cert != nullptr, "allocation failed");
    // The version field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial);
    // Offsets are seconds from now: 3600 back and 86400 ahead, 25 hours in all.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 86400);
    // The certificate takes its own reference to the key, so the caller still owns and frees its
    // own.
    X509_set_pubkey(cert.get(), subject_key);
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(common_name.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    return cert;
}

void write_certificate(const std::filesystem::path& path, X509* cert) {
    std::unique_ptr<BIO, BioFree> out(BIO_new_file(path.c_str(), "w"));
    check(out && PEM_write_bio_X509(out.get(), cert) == 1, "writing a certificate failed");
}

void write_key(const std::filesystem::path& path, EVP_PKEY* key) {
    std::unique_ptr<BIO, BioFree> out(BIO_new_file(path.c_str(), "w"));
    // With no cipher and no passphrase the key is written unencrypted, so it loads without a
    // prompt.
    check(out && PEM_write_bio_PrivateKey(out.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
          "writing a key failed");
}

// For example, "a.test" and "*.b.test" give "DNS:a.test,DNS:*.b.test". An empty list gives an
// empty string, which is no valid extension value, so the caller skips it.
std::string subject_alt_names(const std::vector<std::string>& dns_names) {
    std::string names;
    for (const auto& name : dns_names) names += (names.empty() ? "DNS:" : ",DNS:") + name;
    return names;
}

}  // namespace

std::vector<std::string> default_test_certificate_names() {
    return {"api.kie.test", "upload.kie.test", "img.result.test", "evil.test",
            "*.kie.test",   "*.upload.test",   "*.result.test"};
}

TestCertificates::TestCertificates(const std::vector<std::string>& dns_names)
    : m_ca_file(m_dir / "ca.pem"), m_certificate_file(m_dir / "server.pem"), m_key_file(m_dir / "server-key.pem") {
    const Key ca_key = make_key();
    const Cert ca = make_certificate(ca_key.get(), "Lumacrest Test CA", 1);
    add_extension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE");
    add_extension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    // This has to be on the CA before the server's authority key identifier is made, which copies
    // it.
    add_extension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    check(X509_sign(ca.get(), ca_key.get(), EVP_sha256()) > 0, "signing the CA failed");

    const Key server_key = make_key();
    // Serial numbers must differ under one issuer: the CA has 1, the server 2.
    const Cert server = make_certificate(server_key.get(), dns_names.empty() ? "test" : dns_names.front(), 2);
    // Replaces the certificate's own name as issuer; a client finds the CA by matching this name
    // with the CA's subject.
    X509_set_issuer_name(server.get(), X509_get_subject_name(ca.get()));
    add_extension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
    add_extension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
    add_extension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
    add_extension(server.get(), ca.get(), NID_authority_key_identifier, "keyid");
    if (!dns_names.empty()) add_extension(server.get(), ca.get(), NID_subject_alt_name, subject_alt_names(dns_names));
    // Signed with the CA's key, not the server's own, which is what links the two.
    check(X509_sign(server.get(), ca_key.get(), EVP_sha256()) > 0, "signing the server certificate failed");

    write_certificate(m_ca_file, ca.get());
    write_certificate(m_certificate_file, server.get());
    write_key(m_key_file, server_key.get());
}

}  // namespace lumacrest::test
