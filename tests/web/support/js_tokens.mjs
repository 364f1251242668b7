import vm from 'node:vm';

// A small tokenizer for the subset of JavaScript the player is written in (no regular
// expression or template literals). Enough to tell whether joining lines changes the tokens.

const PUNCTUATORS = [
  '>>>=', '...', '===', '!==', '**=', '<<=', '>>=', '>>>', '&&=', '||=', '??=',
  '=>', '==', '!=', '<=', '>=', '&&', '||', '??', '?.', '++', '--', '+=', '-=', '*=', '/=', '%=',
  '&=', '|=', '^=', '<<', '>>', '**',
  '{', '}', '(', ')', '[', ']', ';', ',', '<', '>', '+', '-', '*', '/', '%', '&', '|', '^', '!',
  '~', '?', ':', '=', '.',
];

// Returns [{ text, line }] for the source, skipping white space and block comments. Line
// comments are reported as tokens of their own so that a caller can reject them.
export function tokenize(source) {
  const tokens = [];
  let i = 0;
  let line = 1;
  const push = (text) => tokens.push({ text, line });
  while (i < source.length) {
    const c = source[i];
    if (c === '\n') {
      line++;
      i++;
    } else if (/\s/.test(c)) {
      i++;
    } else if (source.startsWith('/*', i)) {
      const end = source.indexOf('*/', i + 2);
      if (end < 0) throw new Error(`unterminated comment on line ${line}`);
      line += source.slice(i, end).split('\n').length - 1;
      i = end + 2;
    } else if (source.startsWith('//', i)) {
      const end = source.indexOf('\n', i);
      push(source.slice(i, end < 0 ? source.length : end));
      i = end < 0 ? source.length : end;
    } else if (c === '"' || c === "'") {
      let j = i + 1;
      while (j < source.length && source[j] !== c) {
        if (source[j] === '\n') throw new Error(`string broken over lines on line ${line}`);
        j += source[j] === '\\' ? 2 : 1;
      }
      push(source.slice(i, j + 1));
      i = j + 1;
    } else if (/[A-Za-z_$0-9]/.test(c)) {
      const match = /^[A-Za-z_$0-9]+(\.[0-9]+)?/.exec(source.slice(i));
      push(match[0]);
      i += match[0].length;
    } else {
      const punctuator = PUNCTUATORS.find((p) => source.startsWith(p, i));
      if (!punctuator) throw new Error(`unexpected character ${JSON.stringify(c)} on line ${line}`);
      push(punctuator);
      i += punctuator.length;
    }
  }
  return tokens;
}

// Keywords after which a line break ends the statement, and operators that a line break
// separates from the expression before them.
const ENDS_AT_LINE_BREAK = new Set(['return', 'break', 'continue', 'throw', 'yield']);
const STARTS_AFTER_LINE_BREAK = new Set(['++', '--']);

// Lists the ways in which `lines`, trimmed and joined without separator, would
// not be the same script as the file itself.
export function joiningProblems(lines) {
  const problems = [];
  const fileTokens = tokenize(lines.join('\n'));
  for (const token of fileTokens) {
    if (token.text.startsWith('//')) problems.push(`line ${token.line}: line comment ${token.text}`);
  }
  for (let k = 1; k < fileTokens.length; k++) {
    const [previous, next] = [fileTokens[k - 1], fileTokens[k]];
    if (previous.line === next.line) continue;
    if (ENDS_AT_LINE_BREAK.has(previous.text)) problems.push(`line ${previous.line}: "${previous.text}" ends the line`);
    if (STARTS_AFTER_LINE_BREAK.has(next.text)) problems.push(`line ${next.line}: starts with "${next.text}"`);
  }
  const joinedTokens = tokenize(lines.map((l) => l.trim()).join(''));
  const count = Math.min(fileTokens.length, joinedTokens.length);
  for (let k = 0; k < count; k++) {
    if (fileTokens[k].text !== joinedTokens[k].text) {
      problems.push(`line ${fileTokens[k].line}: "${fileTokens[k].text}" becomes "${joinedTokens[k].text}" when joined`);
      break;
    }
  }
  if (problems.length === 0 && fileTokens.length !== joinedTokens.length) problems.push('joined text has a different number of tokens');
  // Same tokens and no line break that must end a statement: then the joined text parses
  // exactly when no statement of the file relied on its line break to end.
  try {
    new vm.Script(lines.map((l) => l.trim()).join(''));
  } catch (error) {
    problems.push(`joined text is not valid script: ${error.message}`);
  }
  return problems;
}
