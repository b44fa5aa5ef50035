/*
 * Turns a Portuguese sentence from the database into the module's language by looking it up in a
 * fixed table. The Portuguese text of each entry is the search key, and the matching entry
 * supplies the translation. Most entries must equal the whole message; those marked nomeiaColuna
 * match its beginning, and the rest, with the column's name, is carried over untranslated.
 * Messages outside the table come back unchanged, so a caller can pass any text.
 */
#include "mensagens_banco.h"

#include "si_lang.h"

#include <array>

namespace tavro::errors {

namespace {

// One known sentence in Portuguese, Spanish and English, in that order.
struct Sentenca {
    i18n::TranslatedText texto;
    bool nomeiaColuna; // followed by ": COLUMN." or "."
};

// The Portuguese texts must stay identical to the sentences the database sends, down to accents
// and punctuation, or the lookup silently stops matching. Entries with nomeiaColuna set are stored
// without their final full stop, because the tail of the message supplies it; the others include
// their punctuation. The array is built at the first call and kept for the life of the program.
// Its size is part of the type, so adding a sentence means raising 14 as well.
const std::array<Sentenca, 14>& sentencas() {
    static const std::array<Sentenca, 14> todas{{
        {{QStringLiteral("Registro já cadastrado. Verifique os dados informados: já existe um registro com a "
                         "mesma identificação."),
          QStringLiteral(
              "Registro ya existente. Verifique los datos informados: ya existe un registro con la "
              "misma identificación."),
          QStringLiteral("Record already exists. Check the data entered: a record with the same "
                         "identification already exists.")},
         false},
        {{QStringLiteral("Registro em uso: existem outros registros que dependem dele, por isso não pode ser "
                         "excluído nem alterado."),
          QStringLiteral(
              "Registro en uso: hay otros registros que dependen de él, por eso no se puede borrar "
              "ni modificar."),
          QStringLiteral("Record in use: other records depend on it, so it can be neither deleted nor "
                         "changed.")},
         false},
        {{QStringLiteral("Referência não encontrada: o registro informado não está cadastrado."),
          QStringLiteral("Referencia no encontrada: el registro informado no existe."),
          QStringLiteral("Reference not found: the record entered does not exist.")},
         false},
        {{QStringLiteral("Registro em uso ou referência não encontrada: o registro está vinculado a outros "
                         "registros ou faz referência a um registro que não está cadastrado."),
          QStringLiteral("Registro en uso o referencia no encontrada: el registro está vinculado a otros "
                         "registros o hace referencia a un registro que no existe."),
          QStringLiteral("Record in use or reference not found: the record is linked to other records or "
                         "refers to a record that does not exist.")},
         false},
        {{QStringLiteral("Campo obrigatório não informado"), QStringLiteral("Campo obligatorio no informado"),
          QStringLiteral("Required field not entered")},
         true},
        {{QStringLiteral("Registro bloqueado por outro usuário. Aguarde alguns instantes e tente novamente."),
          QStringLiteral("Registro bloqueado por otro usuario. Espere unos instantes e intente de nuevo."),
          QStringLiteral("Record locked by another user. Wait a moment and try again.")},
         false},
        {{QStringLiteral("Texto maior que o permitido para o campo. Informe um texto menor"),
          QStringLiteral("Texto mayor que el permitido para el campo. Informe un texto menor"),
          QStringLiteral("Text longer than the field allows. Enter a shorter text")},
         true},
        {{QStringLiteral("Valor maior que o permitido para o campo. Informe um valor menor."),
          QStringLiteral("Valor mayor que el permitido para el campo. Informe un valor menor."),
          QStringLiteral("Value larger than the field allows. Enter a smaller value.")},
         false},
        {{QStringLiteral("Divisão por zero: o cálculo tem um divisor igual a zero."),
          QStringLiteral("División por cero: el cálculo tiene un divisor igual a cero."),
          QStringLiteral("Division by zero: the calculation has a divisor equal to zero.")},
         false},
        {{QStringLiteral("Usuário sem permissão para executar esta operação."),
          QStringLiteral("Usuario sin permiso para ejecutar esta operación."),
          QStringLiteral("The user may not perform this operation.")},
         false},
        {{QStringLiteral("Acesso negado: usuário ou senha inválidos."),
          QStringLiteral("Acceso denegado: usuario o contraseña inválidos."),
          QStringLiteral("Access denied: invalid user name or password.")},
         false},
        {{QStringLiteral("Atenção! o Peso Limite não pode ser menor que o peso produzido!"),
          QStringLiteral("¡Atención! ¡El Peso Límite no puede ser menor que el peso producido!"),
          QStringLiteral("Attention! The weight limit cannot be less than the produced weight!")},
         false},
        {{QStringLiteral("Atenção! Esta amostra foi gerada automaticamente, não é permitido desmarcar!"),
          QStringLiteral("¡Atención! Esta muestra fue generada automáticamente, ¡no se permite desmarcar!"),
          QStringLiteral("Attention! This sample was drawn automatically; it cannot be unmarked!")},
         false},
        {{QStringLiteral("Atenção! Usuário sem permissão para alterar registros desta empresa!"),
          QStringLiteral("¡Atención! ¡Usuario sin permiso para modificar registros de esta empresa!"),
          QStringLiteral("Attention! The user may not change records of this company!")},
         false},
    }};
    return todas;
}

} // namespace

QString MensagemNoIdioma(const QString& mensagem) {
    if (i18n::ModuleLanguage() == i18n::langPortuguese)
        return mensagem;
    // The first entry that matches decides. An empty message matches none and comes back empty.
    for (const Sentenca& sentenca : sentencas()) {
        const QString portugues = sentenca.texto.text(i18n::langPortuguese);
        if (!sentenca.nomeiaColuna) {
            // The whole message has to be equal, so one that merely starts with a known sentence
            // and goes on with other details is not translated, and those details are not lost.
            if (mensagem == portugues)
                return i18n::ModuleText(sentenca.texto);
            // Keeps an exact-match sentence from also being tried as a beginning. For the others,
            // "Campo obrigatório não informado" has 31 characters: with a full stop the message
            // has 32 and passes the length test, and with ": PESO." the two characters after the
            // sentence are ": ". In English the second becomes "Required field not entered:
            // PESO.", since everything from position 31 on is appended as it came. The bare
            // sentence with nothing after it does not match.
            continue;
        }
        // ": COLUMN." or "." after the sentence; the column is the database's name, kept as it is.
        if (mensagem.startsWith(portugues) && (mensagem.size() == portugues.size() + 1 ||
                                               mensagem.mid(portugues.size(), 2) == QLatin1String(": ")))
            return i18n::ModuleText(sentenca.texto) + mensagem.mid(portugues.size());
    }
    // No entry matched: the user sees the Portuguese text rather than nothing.
    return mensagem;
}

} // namespace tavro::errors
