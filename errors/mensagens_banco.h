#pragma once
// The sentences the host database words its errors in (PKG_ERRO.MENSAGEM_ERRO and the lot rules'
// own ORA-20nnn messages) are Portuguese, as the host keeps them: the error form shows them in the
// module's language. A sentence that ends with the column it names ("Campo obrigatório não
// informado: PESO.") keeps the column; a sentence the table does not know is shown as it came.

#include <QString>

namespace tavro::errors {

QString MensagemNoIdioma(const QString& mensagem);

} // namespace tavro::errors
