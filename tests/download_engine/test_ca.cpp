/*
 * Makes TLS credentials in memory with OpenSSL: a CA certificate signed with its own P-256 key,
 * then a server certificate for the given DNS names signed with that CA key. The constructor
 * copies both out as PEM text and loads the server pair into ctx_, which the destructor frees. The
 * CA must be complete first, since the server certificate takes its issuer name and key identifier
 * from it.
 */
#include "tests/download_engine/test_ca.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace dl_test {
namespace {

EVP_PKEY* NewKey() { return EVP_EC_gen("P-256"); }

// Some values are computed from the context: "hash" digests the public key of cert, and
// "keyid:always" copies the issuer's key identifier, which must already be there.
void AddExt(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

X509* NewCert(EVP_PKEY* key, const char* cn, long serial) {
  X509* c = X509_new();
  // Versions count from zero, so 2 is X.509 v3, which extensions need.
  X509_set_version(c, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
  X509_gmtime_adj(X509_getm_notBefore(c), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c), 86400);
  X509_set_pubkey(c, key);
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
  return c;
}

}  // namespace

TestCa::TestCa(const std::vector<std::string>& serverNames) {
  EVP_PKEY* caKey = NewKey();
  X509* ca = NewCert(caKey, "Quillo Test CA", 1);
  X509_set_issuer_name(ca, X509_get_subject_name(ca));
  AddExt(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
  AddExt(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
  AddExt(ca, ca, NID_subject_key_identifier, "hash");
  X509_sign(ca, caKey, EVP_sha256());

  EVP_PKEY* key = NewKey();
  X509* cert = NewCert(key, serverNames.empty() ? "server" : serverNames[0].c_str(), 2);
  X509_set_issuer_name(cert, X509_get_subject_name(ca));
  std::string san;
  // The names a.test and b.test give "DNS:a.test,DNS:b.test".
  for (const auto& n : serverNames) san += (san.empty() ? "DNS:" : ",DNS:") + n;
  AddExt(cert, ca, NID_subject_alt_name, san.c_str());
  AddExt(cert, ca, NID_basic_constraints, "critical,CA:FALSE");
  AddExt(cert, ca, NID_ext_key_usage, "serverAuth");
  AddExt(cert, ca, NID_authority_key_identifier, "keyid:always");
  // Signing comes last because the signature covers the names and extensions set above.
  X509_sign(cert, caKey, EVP_sha256());

  BIO* mem = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(mem, ca);
  char* data = nullptr;
  long len = BIO_get_mem_data(mem, &data);
  // data points into the BIO's own buffer, so the text is copied before BIO_free.
  caPem_.assign(data, static_cast<std::size_t>(len));
  BIO_free(mem);
  mem = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(mem, cert);
  PEM_write_bio_PrivateKey(mem, key, nullptr, nullptr, 0, nullptr, nullptr);
  len = BIO_get_mem_data(mem, &data);
  serverPem_.assign(data, static_cast<std::size_t>(len));
  BIO_free(mem);

  ctx_ = SSL_CTX_new(TLS_server_method());
  SSL_CTX_use_certificate(ctx_, cert);
  SSL_CTX_use_PrivateKey(ctx_, key);
  // ctx_ keeps its own references to the certificate and key.
  X509_free(cert);
  X509_free(ca);
  EVP_PKEY_free(key);
  EVP_PKEY_free(caKey);
}

TestCa::~TestCa() { SSL_CTX_free(ctx_); }

}  // namespace dl_test
