// The distributor profile: Base64, the cipher and the fields. The input is
// read as a profile file's text, as a deciphered line, and as six fields on
// lines that the distributor's tool would write.
#include "fuzzsupport.h"

#include "config/deploysettings.h"
#include "config/profile.h"
#include "base/apperror.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString passphrase = DeploySettings::defaults().passphrase;
    const QString text = fuzz::text(data, size);

    ProfileCodec::decodeBase64(QByteArrayView(reinterpret_cast<const char*>(data),
                                              static_cast<qsizetype>(size)));
    const Profile fromFile = ProfileCodec::parse(ProfileCodec::decipher(text, passphrase));
    if (fromFile.accepted)
        FUZZ_CHECK(fromFile.mode == 1 || fromFile.mode == 2 || fromFile.mode < 0);
    ProfileCodec::parse(text);

    const QStringList fields = fuzz::parts(text, 6).mid(0, 6);
    try {
        const QString enciphered = ProfileCodec::encipher(fields, passphrase);
        const Profile back = ProfileCodec::parse(ProfileCodec::decipher(enciphered, passphrase));
        FUZZ_CHECK(back.fields() == fields);
    } catch (const AppError&) {
        // A field the reader could not give back is refused, as it must be.
    }
    return 0;
}
