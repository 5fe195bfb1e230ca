// The publisher's keys and signatures, made with the host's libcrypto.
//
// Private key file: the key in PKCS#8 PEM ("-----BEGIN PRIVATE KEY-----", unencrypted),
// the form `openssl pkey` reads; written readable by its owner only. Keep it off the
// update server and out of the product's sources: whoever holds it can publish releases
// that every installed agent accepts.
// Public key file: see trust/PublicKey.h (the builder's [Update] PublicKey takes it).
#pragma once

#include <memory>
#include <string>

#include "trust/PublicKey.h"
#include "trust/SignedRelease.h"

// Writes a new ECDSA P-256 key pair; refuses (std::runtime_error) to replace an existing
// file of either name, so that a key in use is never lost.
PublicKey GenerateKeyFiles(const std::string& privatePath, const std::string& publicPath);

class ReleaseSigner {
public:
    // Loads a private key file; std::runtime_error naming the file when it is not a P-256
    // private key.
    explicit ReleaseSigner(const std::string& privatePath);
    ~ReleaseSigner();
    ReleaseSigner(const ReleaseSigner&) = delete;
    ReleaseSigner& operator=(const ReleaseSigner&) = delete;

    const PublicKey& Public() const { return public_; }
    // The detached signature of bytes, as the signature file names it.
    SignatureFile Sign(const std::string& bytes) const;

private:
    struct Key;
    std::unique_ptr<Key> key_;
    PublicKey public_;
};
