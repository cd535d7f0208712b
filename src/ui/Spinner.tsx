import { Spin } from 'antd';

/** A large spinner centred in its container (the whole window with `full`). */
export function CenterSpinner({ full = false }: { full?: boolean }) {
  return (
    <div className={full ? 'mx-center mx-full' : 'mx-center'} data-testid={full ? 'window-spinner' : 'content-spinner'}>
      <Spin size="large" />
    </div>
  );
}
