// The self-contained page carries the player as its lines trimmed and joined without any
// separator; the player file must survive that and stay plain ASCII.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { describe, test } from 'node:test';
import vm from 'node:vm';
import { PLAYER_PATH, joinTrimmed, splitLines } from './support/fixtures.mjs';
import { joiningProblems } from './support/js_tokens.mjs';

const bytes = readFileSync(PLAYER_PATH);
const lines = splitLines(bytes.toString('latin1'));

describe('player script layout', () => {
  test('is ASCII', () => {
    const at = bytes.findIndex((b) => b > 0x7e || (b < 0x20 && b !== 0x0a && b !== 0x0d && b !== 0x09));
    assert.equal(at, -1, `byte ${bytes[at]} at offset ${at}`);
  });

  test('is valid script as a file and when its trimmed lines are joined', () => {
    assert.doesNotThrow(() => new vm.Script(lines.join('\n'), { filename: 'tesselink.js' }));
    assert.doesNotThrow(() => new vm.Script(joinTrimmed(lines), { filename: 'joined tesselink.js' }));
  });

  test('can stand inside an inline script element', () => {
    const text = bytes.toString('latin1').toLowerCase();
    assert.equal(text.indexOf('</script'), -1, 'a closing script tag would end the inline script early');
    assert.equal(text.indexOf('<!--'), -1, 'an HTML comment opener changes how the inline script is parsed');
  });

  test('joining its lines changes no token and ends no statement', () => {
    assert.deepEqual(joiningProblems(lines), []);
  });

  // The check above must catch every way a line break can carry meaning.
  const faults = [
    ['a line comment', ['var a = 1; // one', 'var b = 2;']],
    ['a statement ended by the line break', ['var a = f()', 'var b = 2;']],
    ['a number run into the next word', ['var a = 1', 'var b = 2;']],
    ['a return whose value is on the next line', ['function f() {', 'return', '(1);', '}']],
    ['two words run together', ['if (a) b();', 'else', 'c();']],
    ['an increment that belongs to the next line', ['a', '++b;']],
    ['two operators that merge', ['a = b +', '+c;']],
  ];
  for (const [name, source] of faults) {
    test(`the check finds ${name}`, () => {
      assert.notDeepEqual(joiningProblems(source), []);
    });
  }
});
